// A file opened for reading only is read through a block held in memory: the renderings' many
// short reads (a seek and three rows of a few hundred bytes for every output row) then cost one
// system call a block instead of four a row. Large reads go straight to the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/file_id.h"

namespace host {

class ReadAhead {
  public:
    // A 640x480 raster whole: the four passes and the renderings over one read it once. A
    // smaller file gets a block of its own size (whole pages), so that a 60 KiB GIF does not
    // take 320 KiB of fresh pages.
    static constexpr std::size_t BlockBytes = 320 * 1024;
    static constexpr std::size_t SmallestBlockBytes = 16 * 1024;
    // Reads of at least this many bytes bypass the block.
    static constexpr std::size_t DirectBytes = 16 * 1024;

    // sizeHint: the file's size when it was opened.
    ReadAhead(FileId id, std::uint64_t sizeHint) : id_(id), sizeHint_(sizeHint) {}
    ~ReadAhead();
    ReadAhead(ReadAhead&&) noexcept = default;
    ReadAhead& operator=(ReadAhead&&) noexcept = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    FileId Id() const { return id_; }
    std::uint64_t Position() const { return position_; }
    void Seek(std::uint64_t position) { position_ = position; }
    // Up to n bytes from the position (fewer at the end of the file), which moves past them;
    // -1 with errno set when the file cannot be read.
    long long Read(int fd, void* buf, std::size_t n);
    // The file changed: the block no longer holds what it holds.
    void Forget() {
        blockSize_ = 0;
        endOfFile_ = false;
    }

  private:
    bool Fill(int fd);  // the block from the position on; false with errno set on failure

    FileId id_;
    std::uint64_t sizeHint_;
    // Taken at the first fill and never cleared: a handle whose reads all go straight to the
    // file costs no block. A closed handle's block waits for the next handle's, so its pages
    // are paid for once; one too small for the next is given back to the heap, where a larger
    // block made after it can take its pages.
    std::unique_ptr<unsigned char[]> block_;
    std::size_t capacity_ = 0;
    std::uint64_t blockStart_ = 0;
    std::size_t blockSize_ = 0;
    bool endOfFile_ = false;  // the block is empty: the file ended where it starts
    std::uint64_t position_ = 0;
};

}  // namespace host
