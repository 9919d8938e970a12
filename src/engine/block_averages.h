// The block averages of a whole span at once, for the vector span loops. A 16-colour source
// (every pixel below 16, every colour the span may add at 16 or above) has its colours in
// one shuffle table each, so the averages of the blocks starting at every source column come
// out 16 or 32 at a time: the colours of the block's rows summed per column, then two or three
// neighbouring columns summed and divided. Each output pixel then only looks up its column's
// average. Otherwise the span averages each block by itself (AverageBlock).
//
// Included by colour_engine_simd.cpp only, after <immintrin.h>.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/colour_engine_detail.h"
#include "engine/kernel_attributes.h"

namespace engine::detail {

// The pixels a shuffle table holds the colours of: 0 .. 15. A span may use the tables when its
// last index is at least ShuffledColours - 1, so that the colours it adds are none of them.
inline constexpr int ShuffledColours = 16;

struct alignas(32) BlockAverages {
    // Room for vector reads and writes past the last column.
    static constexpr int Size = LineSlotBytes + 64;
    // First the column sums of the block's rows, then, in place, the averages of the blocks
    // starting at each column.
    std::array<std::uint8_t, Size> Red, Green, Blue;
};

// The averages from a filled table.
struct TabledBlocks {
    const BlockAverages& table;
    const std::int16_t* columns;
    Average At(int x) const {
        const int c = columns[x];
        return {table.Red[c], table.Green[c], table.Blue[c]};
    }
    // New colours come at 16 or above, which no pixel is.
    void Added(const EngineState&, int) {}
};

// The palette's first sixteen components of one kind, in both halves of a register.
HUEWARP_KERNEL("avx2") __m256i SixteenComponents(const std::array<std::uint8_t, 256>& components) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(components.data())));
}

// The smallest of sixteen unsigned lanes.
HUEWARP_KERNEL("avx2") int LeastLane(__m256i v) {
    return _mm_cvtsi128_si32(_mm_minpos_epu16(
               _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)))) &
           0xFFFF;
}

// Sixteen column sums from column c on, widened to 16 bits.
HUEWARP_KERNEL("avx2")
__m256i WideSums(const std::array<std::uint8_t, BlockAverages::Size>& sums, int c) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums[c])));
}

// The averages of the sixteen blocks starting at column base, written over their first
// columns' sums (which no later step reads).
template <BlockSize Block>
HUEWARP_KERNEL("avx2")
void AverageSixteen(std::array<std::uint8_t, BlockAverages::Size>& sums, int base) {
    __m256i sum = _mm256_add_epi16(WideSums(sums, base), WideSums(sums, base + 1));
    if constexpr (Block == BlockSize::ThreeByThree)
        sum = _mm256_add_epi16(sum, WideSums(sums, base + 2));
    // x * 7282 >> 16 is x / 9, rounded down, for every x up to 9 * 63.
    const __m256i quotient = Block == BlockSize::ThreeByThree
                                 ? _mm256_mulhi_epu16(sum, _mm256_set1_epi16(7282))
                                 : _mm256_srli_epi16(sum, 2);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(&sums[base]),
        _mm_packus_epi16(_mm256_castsi256_si128(quotient), _mm256_extracti128_si256(quotient, 1)));
}

// The first and last source column the blocks of output pixels 0 .. width-1 start at.
struct ColumnRange {
    int First, Last;
};
HUEWARP_KERNEL("avx2") ColumnRange ColumnsUsed(const EngineState& engine, int width) {
    // Columns lie in 0 .. LineSlotBytes-1, so unsigned minima serve for both ends: the last
    // is the smallest of the columns taken from 0xFFFF.
    const std::int16_t* columns = engine.Columns.data();
    __m256i smallest = _mm256_set1_epi16(-1), largest = _mm256_setzero_si256();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x));
        smallest = _mm256_min_epu16(smallest, v);
        largest = _mm256_max_epu16(largest, v);
    }
    ColumnRange range{LeastLane(smallest),
                      0xFFFF - LeastLane(_mm256_xor_si256(largest, _mm256_set1_epi16(-1)))};
    for (; x < width; ++x) {
        range.First = std::min<int>(range.First, columns[x]);
        range.Last = std::max<int>(range.Last, columns[x]);
    }
    return range;
}

// Fills the averages of the blocks starting at the source columns output pixels 0 .. width-1
// use; false, with the table unusable, when a pixel the blocks read is 16 or more.
// Called once a span, not inlined: the span loop's own target may be wider.
template <BlockSize Block>
__attribute__((target("avx2"))) bool FillBlockAverages(const EngineState& engine,
                                                       const std::uint8_t* window, int width,
                                                       BlockAverages& table) {
    constexpr int side = BlockSide(Block);
    const auto [first, last] = ColumnsUsed(engine, width);
    const int lastColumn = engine.PictureWidth - 1;
    const __m256i red = SixteenComponents(engine.Red);
    const __m256i green = SixteenComponents(engine.Green);
    const __m256i blue = SixteenComponents(engine.Blue);
    const __m256i laneColumn =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    // The column sums, read from the window only up to its last column (never past a slot).
    const int read = std::min(last + side - 1, lastColumn);
    const int start = std::min(first, read) & ~31;
    __m256i high = _mm256_setzero_si256();
    for (int base = start; base <= read; base += 32) {
        __m256i sumRed = _mm256_setzero_si256(), sumGreen = sumRed, sumBlue = sumRed;
        // Columns past the last one are not pixels of the picture.
        const __m256i inside = _mm256_cmpgt_epi8(
            _mm256_set1_epi8(static_cast<char>(std::min(read - base, 31) + 1)), laneColumn);
        for (int slot = 0; slot < side; ++slot) {
            const __m256i pixels = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(window + slot * LineSlotStride + base));
            high = _mm256_or_si256(high, _mm256_and_si256(pixels, inside));
            sumRed = _mm256_add_epi8(sumRed, _mm256_shuffle_epi8(red, pixels));
            sumGreen = _mm256_add_epi8(sumGreen, _mm256_shuffle_epi8(green, pixels));
            sumBlue = _mm256_add_epi8(sumBlue, _mm256_shuffle_epi8(blue, pixels));
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(&table.Red[base]), sumRed);
        _mm256_store_si256(reinterpret_cast<__m256i*>(&table.Green[base]), sumGreen);
        _mm256_store_si256(reinterpret_cast<__m256i*>(&table.Blue[base]), sumBlue);
    }
    if (!_mm256_testz_si256(high, _mm256_set1_epi8(static_cast<char>(0xF0)))) return false;
    // Blocks reaching past the last column read the last column again.
    const int end = last + 16 + side;
    for (int c = read + 1; c < end; ++c) {
        table.Red[c] = table.Red[read];
        table.Green[c] = table.Green[read];
        table.Blue[c] = table.Blue[read];
    }
    // The blocks: neighbouring columns summed (at most 9 * 63) and divided, 16 at a time.
    for (int base = first; base <= last; base += 16) {
        AverageSixteen<Block>(table.Red, base);
        AverageSixteen<Block>(table.Green, base);
        AverageSixteen<Block>(table.Blue, base);
    }
    return true;
}

}  // namespace engine::detail
