/*
 * Gathers small writes that continue one another into one block, written out with a single WriteAt
 * at the block's start offset.
 */
#include "host/write_behind.h"

#include <cstring>

#include "host/fd_io.h"

namespace host {

int WriteBehind::Flush(int fd) {
    if (size_ == 0) return 0;
    const int err = WriteAt(fd, block_.get(), size_, start_);
    size_ = 0;
    if (err != 0) failed_ = err;
    return err;
}

int WriteBehind::Write(int fd, const void* buf, std::size_t n) {
    if (const int err = TakeError(); err != 0) return err;
    // Gathered bytes are written out first when this write does not continue them or would
    // overflow the block.
    if (size_ > 0 && (position_ != start_ + size_ || size_ + n > BlockBytes)) {
        if (Flush(fd) != 0) return TakeError();
    }
    const auto* bytes = static_cast<const unsigned char*>(buf);
    // Writes of 32 KiB or more go straight to the file.
    if (n >= BlockBytes / 2) {
        if (const int err = WriteAt(fd, bytes, n, position_); err != 0) return err;
    } else {
        if (!block_) block_ = std::unique_ptr<unsigned char[]>(new unsigned char[BlockBytes]);
        if (size_ == 0) start_ = position_;
        std::memcpy(block_.get() + size_, bytes, n);
        size_ += n;
    }
    position_ += n;
    return 0;
}

}  // namespace host
