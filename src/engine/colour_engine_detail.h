// Pieces of the colour engine shared by the plain and the vector builds of the span loop. Each
// instruction set gets its own copy of the loop with the search inlined, so nothing here may
// carry a target of its own.
#pragma once
#include <array>
#include <cstdint>

#include "engine/colour_engine.h"

namespace engine::detail {

// A colour with its three components in one word, ten bits apart, so that one addition sums
// all three: nine components of at most 63 stay below 1024.
inline std::uint32_t PackColour(const ColourEngine& engine, int i) {
    return engine.Red[i] | static_cast<std::uint32_t>(engine.Green[i]) << 10 |
           static_cast<std::uint32_t>(engine.Blue[i]) << 20;
}

// The working palette packed, rebuilt for every span and kept up to date as colours are added.
struct PackedPalette {
    std::array<std::uint32_t, 256> Colours;
    explicit PackedPalette(const ColourEngine& engine) {
        for (int i = 0; i < 256; ++i) Colours[i] = PackColour(engine, i);
    }
    void Set(const ColourEngine& engine, int i) { Colours[i] = PackColour(engine, i); }
};

// Sums the packed colours (`colour(v)` for pixel byte v) of the block's pixels and divides,
// dropping the remainder.
template <int Matrix, class Colour>
inline void AverageBlock(ColourEngine& engine, const std::uint8_t* window, int column,
                         Colour colour) {
    static_assert(Matrix == 4 || Matrix == 9);
    constexpr int side = Matrix == 4 ? 2 : 3;
    std::uint32_t sum = 0;
    for (int slot = 0; slot < side; ++slot) {
        const std::uint8_t* pixel = window + slot * LineSlotStride + column;
        for (int dx = 0; dx < side; ++dx) sum += colour(pixel[dx]);
    }
    engine.AverageRed = static_cast<std::uint8_t>((sum & 1023) / Matrix);
    engine.AverageGreen = static_cast<std::uint8_t>((sum >> 10 & 1023) / Matrix);
    engine.AverageBlue = static_cast<std::uint8_t>((sum >> 20) / Matrix);
}

// The row loop. `search.Nearest` sets FoundIndex and BestDistance from the current average;
// `search.Added` hears of every new colour, for searches that keep tables of their own.
template <int Matrix, class Search>
inline int SpanLoop(ColourEngine& engine, int lastIndex, int cutoff, const std::uint8_t* window,
                    std::uint8_t* dest, int width, const ColourAdded& added, Search& search) {
    // The cutoff is compared as the 16-bit unsigned number it always was.
    const auto limit = static_cast<std::uint16_t>(cutoff);
    PackedPalette palette(engine);
    for (int x = 0; x < width; ++x) {
        AverageBlock<Matrix>(engine, window, engine.Columns[x],
                             [&palette](std::uint8_t v) { return palette.Colours[v]; });
        search.Nearest(engine, lastIndex);
        if (engine.BestDistance >= limit && lastIndex != 255) {
            ++lastIndex;
            engine.FoundIndex = lastIndex;
            AddColour(engine, lastIndex);
            if (added) added(lastIndex, engine.AverageRed, engine.AverageGreen, engine.AverageBlue);
            palette.Set(engine, lastIndex);
            search.Added(engine, lastIndex);
        }
        dest[x] = static_cast<std::uint8_t>(engine.FoundIndex);
    }
    return lastIndex;
}

// Arguments already brought into range by ProcessSpanUsing: lastIndex 0..255, width
// 1..ColumnTableSize.
using SpanFunction = int (*)(ColourEngine& engine, int lastIndex, int cutoff, int matrix,
                             const std::uint8_t* window, std::uint8_t* dest, int width,
                             const ColourAdded& added);
using SearchFunction = void (*)(ColourEngine& engine, int lastIndex);

// Null where the build has no such code (not an x86 compiler).
SpanFunction VectorSpan(SearchKind kind);
SearchFunction VectorSearch(SearchKind kind);

}  // namespace engine::detail
