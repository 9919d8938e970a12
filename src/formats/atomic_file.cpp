/*
 * Writes a file so it appears whole or not at all. A hidden file is created beside the path,
 * filled through a stdio stream by the caller's writer, flushed and synced, then put in place over
 * the path. HiddenFile removes the hidden file on every early return, and only a successful
 * placement keeps it.
 */
#include "formats/atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/staged_file.h"

namespace formats {

namespace {

// Removes the hidden file unless it was given its name.
class HiddenFile {
  public:
    explicit HiddenFile(std::string name) : name_(std::move(name)) {}
    ~HiddenFile() {
        if (!kept_) host::RemoveHidden(name_);
    }
    HiddenFile(const HiddenFile&) = delete;
    HiddenFile& operator=(const HiddenFile&) = delete;
    const std::string& Name() const { return name_; }
    void Keep() { kept_ = true; }

  private:
    std::string name_;
    bool kept_ = false;
};

std::string Errno() {
    return std::strerror(errno);
}

}  // namespace

bool WriteFileWhole(const std::string& path, const ContentWriter& write, std::string& error) {
    auto fail = [&](const std::string& problem) {
        error = path + ": " + problem;
        return false;
    };
    std::string hiddenName;
    const int fd = host::CreateHidden(path, hiddenName);
    if (fd < 0) return fail("cannot create a file beside it: " + Errno());
    HiddenFile hidden(hiddenName);

    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // Saved before close, which may change errno.
        const std::string problem = Errno();
        ::close(fd);
        return fail("cannot write: " + problem);
    }
    std::string writeProblem;
    const bool written = write(file, writeProblem);
    // Buffered bytes reach the disk only here: a full disk shows up at fflush, fsync or fclose.
    const bool flushed = written && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    // Read now, before fclose can overwrite errno.
    const std::string flushProblem = written && !flushed ? Errno() : "";
    const bool closed = std::fclose(file) == 0;
    // The writer's own reason outranks any flush or close error.
    if (!written) return fail("cannot write: " + writeProblem);
    // If flushing succeeded, the failure is fclose's, so errno still holds its reason.
    if (!flushed || !closed) return fail("cannot write: " + (flushed ? Errno() : flushProblem));
    if (const int err = host::PutInPlace(hidden.Name(), path, host::Placement::Replace); err != 0) {
        return fail("cannot write: " + std::string(std::strerror(err)));
    }
    // Marked only after placement, so every failure above leaves the hidden file for the
    // destructor to remove.
    hidden.Keep();
    return true;
}

}  // namespace formats
