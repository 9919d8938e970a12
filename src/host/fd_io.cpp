/*
 * Loops the host's read, write, pread and pwrite until n bytes are moved, retrying calls an
 * interrupt cut short. Reads return the bytes got or -1 with errno; writes return an errno, 0 on
 * success. Each write calls BeforeDiskChange before touching the descriptor. FdGuard closes a
 * descriptor it holds when it ends.
 */
#include "host/fd_io.h"

#include <unistd.h>

#include <cerrno>

#include "host/disk_changes.h"

namespace host {

namespace {

// Calls transfer(done) until n bytes are moved; a transfer of 0 bytes ends the loop. Returns
// the bytes moved, or -1 with errno set.
template <typename Transfer>
long long Repeat(std::size_t n, Transfer transfer) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t moved = transfer(done);
        if (moved < 0) {
            // An interrupted call moved nothing, so the same offset done is tried again.
            if (errno == EINTR) continue;
            return -1;
        }
        // A transfer of 0 bytes ends the loop early: a read at end of file returns fewer than n.
        if (moved == 0) break;
        done += static_cast<std::size_t>(moved);
    }
    return static_cast<long long>(done);
}

int ErrorOfWrite(long long written, std::size_t n) {
    if (written < 0) return errno;
    // A short write counts as a full disk: writing 10 bytes where write returns 0 after 6 gives
    // Repeat 6 < 10, so ENOSPC.
    return static_cast<std::size_t>(written) < n ? ENOSPC : 0;
}

}  // namespace

long long ReadFully(int fd, void* buf, std::size_t n) {
    auto* bytes = static_cast<unsigned char*>(buf);
    return Repeat(n, [&](std::size_t done) { return ::read(fd, bytes + done, n - done); });
}

long long ReadAt(int fd, void* buf, std::size_t n, std::uint64_t at) {
    auto* bytes = static_cast<unsigned char*>(buf);
    return Repeat(n, [&](std::size_t done) {
        return ::pread(fd, bytes + done, n - done, static_cast<off_t>(at + done));
    });
}

// One pread only: it may return fewer than n bytes even before end of file.
long long ReadOnceAt(int fd, void* buf, std::size_t n, std::uint64_t at) {
    ssize_t got = 0;
    do {
        got = ::pread(fd, buf, n, static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    return got;
}

int WriteFully(int fd, const void* buf, std::size_t n) {
    BeforeDiskChange();
    const auto* bytes = static_cast<const unsigned char*>(buf);
    return ErrorOfWrite(
        Repeat(n, [&](std::size_t done) { return ::write(fd, bytes + done, n - done); }), n);
}

int WriteAt(int fd, const void* buf, std::size_t n, std::uint64_t at) {
    BeforeDiskChange();
    const auto* bytes = static_cast<const unsigned char*>(buf);
    return ErrorOfWrite(Repeat(n,
                               [&](std::size_t done) {
                                   return ::pwrite(fd, bytes + done, n - done,
                                                   static_cast<off_t>(at + done));
                               }),
                        n);
}

FdGuard::~FdGuard() {
    // A negative fd_ holds no descriptor; any error from close is dropped.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace host
