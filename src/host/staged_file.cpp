/*
 * Writes files under a hidden name and then gives them their real name. Every step that touches
 * the disk is preceded by BeforeDiskChange. Each name change is bracketed by BeforeNameChange and
 * AfterNameChange or AfterRename, and each public operation starts with NewNameOperation.
 * ReplaceWholeFile chains these: CreateHidden, write, close, PutInPlace, and RemoveHidden on any
 * failure.
 */
#include "host/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "host/directory_names.h"
#include "host/disk_changes.h"
#include "host/fd_io.h"

namespace host {

namespace {

constexpr int NameAttempts = 64;

// Six characters of a hidden name: unpredictable enough that names do not collide between
// processes (the exclusive create settles the rest), without a system call.
std::string Suffix() {
    // Seeded once per process from the clock and pid. The |1 keeps the state nonzero, since
    // xorshift started from zero stays zero.
    static std::uint64_t state = [] {
        std::uint64_t seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        seed ^= static_cast<std::uint64_t>(::getpid()) << 32;
        return seed | 1;
    }();
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'x');
    for (char& c : suffix) {
        state ^= state << 13;  // xorshift
        state ^= state >> 7;
        state ^= state << 17;
        c = Letters[state % (sizeof Letters - 1)];
    }
    return suffix;
}

std::string HiddenNameFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // For "dir/a.gif" this gives "dir/.a.gif." followed by six letters.
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + "." + Suffix();
}

// The file systems that cannot take a name without replacing in one step say so with these.
bool Unsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM ||
           err == EMLINK;
}

// Tries renameat2 without replacing, then a hard link and unlink, then an lstat check and a plain
// rename. It returns 0 or the errno.
int PutInPlaceWithoutReplacing(const std::string& hidden, const std::string& path) {
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
    BeforeDiskChange();
    if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!Unsupported(errno)) return errno;
#endif
    BeforeDiskChange();
    if (::link(hidden.c_str(), path.c_str()) == 0) {
        BeforeDiskChange();
        ::unlink(hidden.c_str());
        return 0;
    }
    if (!Unsupported(errno)) return errno;
    struct stat st {};
    // lstat counts a link that points nowhere as present.
    if (::lstat(path.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    BeforeDiskChange();
    return std::rename(hidden.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int CreateHidden(const std::string& path, std::string& hidden) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        hidden = HiddenNameFor(path);
        BeforeDiskChange();
        BeforeNameChange(hidden);
        const int fd =
            ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Saved so the caller sees open's errno, not one left by AfterNameChange.
        const int err = errno;
        AfterNameChange(hidden, fd >= 0 ? NameChange::Added : NameChange::Unknown);
        errno = err;
        // Only a name collision retries; after 64 collisions the result is -1 with errno EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;  // errno is EEXIST
}

void RemoveHidden(const std::string& hidden) {
    NewNameOperation();
    BeforeDiskChange();
    BeforeNameChange(hidden);
    const bool removed = ::unlink(hidden.c_str()) == 0;
    AfterNameChange(hidden, removed ? NameChange::Removed : NameChange::Unknown);
}

namespace {

int Rename(const std::string& hidden, const std::string& path, Placement placement) {
    if (placement == Placement::NewOnly) return PutInPlaceWithoutReplacing(hidden, path);
    BeforeDiskChange();
    return std::rename(hidden.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int PutInPlace(const std::string& hidden, const std::string& path, Placement placement) {
    NewNameOperation();
    BeforeNameChange(path);
    const int err = Rename(hidden, path, placement);
    if (err == 0) {
        AfterRename(hidden, path, true);
    } else {
        // On failure, the name's state is reported as Unknown, not assumed unchanged.
        AfterNameChange(path, NameChange::Unknown);
    }
    return err;
}

int ReplaceWholeFile(const std::string& path, std::string_view bytes) {
    NewNameOperation();
    std::string hidden;
    FdGuard fd(CreateHidden(path, hidden));
    if (fd.Get() < 0) return errno;
    int err = WriteFully(fd.Get(), bytes.data(), bytes.size());
    // Delayed write failures show up at the close; after EINTR the descriptor is released.
    if (::close(fd.Release()) != 0 && errno != EINTR && err == 0) err = errno;
    if (err == 0) err = PutInPlace(hidden, path, Placement::Replace);
    // A failed rename removes the hidden file too, so nothing is left behind.
    if (err != 0) RemoveHidden(hidden);
    return err;
}

}  // namespace host
