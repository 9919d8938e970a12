#include "host/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "host/fd_io.h"

namespace host {

bool ReadAhead::Fill(int fd) {
    if (!block_) block_ = std::unique_ptr<unsigned char[]>(new unsigned char[BlockBytes]);
    // One call: a block that came back short is what there was. Only an empty one proves the
    // end of the file; a read that goes past a short block fills again from its position.
    const long long got = ReadOnceAt(fd, block_.get(), BlockBytes, position_);
    if (got < 0) {
        Forget();
        return false;
    }
    blockStart_ = position_;
    blockSize_ = static_cast<std::size_t>(got);
    endOfFile_ = blockSize_ == 0;
    return true;
}

long long ReadAhead::Read(int fd, void* buf, std::size_t n) {
    auto* out = static_cast<unsigned char*>(buf);
    if (n >= DirectBytes) {
        const long long got = ReadAt(fd, out, n, position_);
        if (got > 0) position_ += static_cast<std::uint64_t>(got);
        return got;
    }
    const std::uint64_t blockEnd = blockStart_ + blockSize_;
    const bool inside = position_ >= blockStart_ && position_ <= blockEnd;
    // A block found empty at the end of the file answers there without asking again.
    if (!inside || (position_ + n > blockEnd && !endOfFile_)) {
        if (!Fill(fd)) return -1;
    }
    // The position now lies inside the block (or at its end).
    const auto available = static_cast<std::size_t>(blockStart_ + blockSize_ - position_);
    const std::size_t count = std::min(n, available);
    if (count > 0) std::memcpy(out, block_.get() + (position_ - blockStart_), count);
    position_ += count;
    return static_cast<long long>(count);
}

}  // namespace host
