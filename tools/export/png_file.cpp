/*
 * Writes a PNG through libpng's simplified API into a temporary file beside the target. It renames
 * that file over the target only after every write, flush and close has succeeded, and
 * TemporaryFile removes the temporary on every earlier exit.
 */
#include "png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_access.h"
#include "tool_error.h"

namespace tools {

namespace {
// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
    ~TemporaryFile() {
        if (!kept_) unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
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

void WritePngFile(const std::string& path, const RgbImage& image) {
    std::string pattern = DirectoryOf(path) + "." + NameOf(path) + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw ToolError(path, "cannot create a file beside it: " + Errno());
    TemporaryFile temporary(pattern);

    // mkstemp makes the file private; give it the permissions a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        throw ToolError(path, "cannot write: " + Errno());
    }
    // Rows are packed RGB with no padding, as RgbImage stores them, so a row stride of 0 lets
    // libpng compute it from the width.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&png, file, 0, image.rgb.data(), 0, nullptr) != 0;
    const std::string pngProblem = png.message;
    png_image_free(&png);
    // fsync puts the bytes on disk before the rename makes the name point at them.
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // errno is captured here, before fclose can overwrite it.
    const std::string flushProblem = flushed ? "" : Errno();
    const bool closed = std::fclose(file) == 0;
    // Failures are reported only after the file is closed, so no descriptor stays open; a PNG
    // error takes precedence over a flush error.
    if (!written) throw ToolError(path, "cannot write the PNG: " + pngProblem);
    if (!flushed || !closed) {
        throw ToolError(path, "cannot write: " + (flushed ? Errno() : flushProblem));
    }
    if (std::rename(temporary.Name().c_str(), path.c_str()) != 0) {
        throw ToolError(path, "cannot write: " + Errno());
    }
    temporary.Keep();
}

}  // namespace tools
