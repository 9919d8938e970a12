#include "host/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/fd_io.h"
#include "host/prefault.h"

namespace host {

namespace {
// The blocks of closed handles, for the next ones; kept for the whole process (never destroyed,
// so a handle closed during the process's exit can still give its block back).
std::vector<std::unique_ptr<unsigned char[]>>& SpareBlocks() {
    static auto* spare = new std::vector<std::unique_ptr<unsigned char[]>>;
    return *spare;
}
}  // namespace

ReadAhead::~ReadAhead() {
    if (block_) SpareBlocks().push_back(std::move(block_));
}

bool ReadAhead::Fill(int fd) {
    if (!block_) {
        auto& spare = SpareBlocks();
        if (spare.empty()) {
            block_ = std::unique_ptr<unsigned char[]>(new unsigned char[BlockBytes]);
            PrefaultPages(block_.get(), BlockBytes);
        } else {
            block_ = std::move(spare.back());
            spare.pop_back();
        }
    }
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
    const std::uint64_t blockEnd = blockStart_ + blockSize_;
    if (n >= DirectBytes) {
        // What the block holds from the position on is taken from it (a small file read whole
        // at its first short read), the rest straight from the file.
        std::size_t held = 0;
        if (position_ >= blockStart_ && position_ < blockEnd) {
            held = static_cast<std::size_t>(std::min<std::uint64_t>(n, blockEnd - position_));
            std::memcpy(out, block_.get() + (position_ - blockStart_), held);
        }
        long long got = 0;
        if (held < n && !(endOfFile_ && position_ + held == blockEnd)) {
            got = ReadAt(fd, out + held, n - held, position_ + held);
            if (got < 0) return got;
        }
        got += static_cast<long long>(held);
        position_ += static_cast<std::uint64_t>(got);
        return got;
    }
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
