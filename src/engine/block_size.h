// The block of source pixels each output pixel averages: the run's Matrix. The value is its
// pixel count, the divisor of the block's sums.
#pragma once

namespace engine {

enum class BlockSize { TwoByTwo = 4, ThreeByThree = 9 };

constexpr int PixelsPerBlock(BlockSize block) {
    return static_cast<int>(block);
}

// Pixels on a side: 2 or 3.
constexpr int BlockSide(BlockSize block) {
    return block == BlockSize::ThreeByThree ? 3 : 2;
}

}  // namespace engine
