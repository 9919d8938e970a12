// Writes through a handle that writes a file (made or updated) are gathered into a block held
// in memory and written when the block is full, when a write does not go on where the last one
// ended, and before anything else reads or writes the file or names a file: the one write per
// row of a raster then costs one system call a block. What fails when the block is written is
// reported by the next write to the handle or by its close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/file_id.h"

namespace host {

class WriteBehind {
  public:
    static constexpr std::size_t BlockBytes = 64 * 1024;

    explicit WriteBehind(FileId id) : id_(id) {}
    FileId Id() const { return id_; }
    std::uint64_t Position() const { return position_; }
    void Seek(std::uint64_t position) { position_ = position; }
    // Takes n bytes at the position, which moves past them; 0, or the errno of a failed
    // write (this one's or an earlier block's).
    int Write(int fd, const void* buf, std::size_t n);
    // Writes what was gathered; 0 or the errno of the failure. A failure is also kept for the
    // next Write or TakeError.
    int Flush(int fd);
    // The failure kept from a flush, cleared.
    int TakeError() {
        const int err = failed_;
        failed_ = 0;
        return err;
    }

  private:
    FileId id_;
    // Made at the first write it gathers and never cleared (every byte written out was
    // copied in first).
    std::unique_ptr<unsigned char[]> block_;
    std::uint64_t start_ = 0;  // where the gathered bytes go in the file
    std::size_t size_ = 0;
    std::uint64_t position_ = 0;
    int failed_ = 0;
};

}  // namespace host
