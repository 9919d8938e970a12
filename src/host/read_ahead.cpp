#include "host/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/fd_io.h"
#include "host/prefault.h"

namespace host {

namespace {

struct SpareBlock {
    std::unique_ptr<unsigned char[]> Bytes;
    std::size_t Capacity;
};

// The blocks of closed handles, for the next ones; kept for the whole process (never destroyed,
// so a handle closed during the process's exit can still give its block back).
std::vector<SpareBlock>& SpareBlocks() {
    static auto* spare = new std::vector<SpareBlock>;
    return *spare;
}

// A block that holds the whole file and shows its end in the same read (one byte more), in
// whole pages, within the smallest and largest block. The whole file, not the rest from the
// first read's position: a handle that first reads near the end may seek back.
std::size_t CapacityFor(std::uint64_t sizeHint) {
    constexpr std::size_t Page = 4096;
    if (sizeHint >= ReadAhead::BlockBytes) return ReadAhead::BlockBytes;
    const std::size_t wanted = (static_cast<std::size_t>(sizeHint) + 1 + Page - 1) / Page * Page;
    return std::clamp(wanted, ReadAhead::SmallestBlockBytes, ReadAhead::BlockBytes);
}

}  // namespace

ReadAhead::~ReadAhead() {
    if (block_) SpareBlocks().push_back(SpareBlock{std::move(block_), capacity_});
}

bool ReadAhead::Fill(int fd) {
    if (!block_) {
        const std::size_t wanted = CapacityFor(sizeHint_);
        auto& spare = SpareBlocks();
        const auto fits = std::find_if(spare.begin(), spare.end(),
                                       [&](const SpareBlock& b) { return b.Capacity >= wanted; });
        if (fits != spare.end()) {
            block_ = std::move(fits->Bytes);
            capacity_ = fits->Capacity;
            spare.erase(fits);
        } else {
            spare.clear();  // their pages go back to the heap before the new block is taken
            block_ = std::unique_ptr<unsigned char[]>(new unsigned char[wanted]);
            capacity_ = wanted;
            PrefaultPages(block_.get(), capacity_);
        }
    }
    // One call: a block that came back short is what there was. Only an empty one proves the
    // end of the file; a read that goes past a short block fills again from its position.
    const long long got = ReadOnceAt(fd, block_.get(), capacity_, position_);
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
