// Reads and writes on host descriptors that go on after an interrupted or short call until all
// is moved, the file ends or the call fails; and a guard that closes a descriptor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace host {

// read until n bytes arrived or the file ended: the count, or -1 with errno set.
long long ReadFully(int fd, void* buf, std::size_t n);
// The same with pread from `at`.
long long ReadAt(int fd, void* buf, std::size_t n, std::uint64_t at);
// One pread from `at` (again when interrupted before it moved anything): fewer than n bytes
// when the file ends sooner, or when the call stopped early.
long long ReadOnceAt(int fd, void* buf, std::size_t n, std::uint64_t at);
// write all n bytes: 0, or the errno of the failure (a write that moves nothing: the disk is
// full).
int WriteFully(int fd, const void* buf, std::size_t n);
// The same with pwrite at `at`.
int WriteAt(int fd, const void* buf, std::size_t n, std::uint64_t at);

// Closes a descriptor on every way out of a scope.
class FdGuard {
  public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard();
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor back for a close whose failure must be reported.
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

}  // namespace host
