// Pieces of the colour engine shared by the plain and the vector builds of the span loop. Each
// instruction set gets its own copy of the loop with the search inlined, so nothing here may
// carry a target of its own.
#pragma once
#include <cstdint>

#include "colourgen/colour_engine.h"

namespace colourgen::detail {

// Sums the palette colours of the block's pixels and divides, dropping the remainder.
template <int Matrix>
inline void AverageBlock(ColourEngine& engine, const std::uint8_t* window, int column) {
    static_assert(Matrix == 4 || Matrix == 9);
    constexpr int side = Matrix == 4 ? 2 : 3;
    unsigned red = 0, green = 0, blue = 0;
    for (int slot = 0; slot < side; ++slot) {
        const std::uint8_t* pixel = window + slot * LineSlotStride + column;
        for (int dx = 0; dx < side; ++dx) {
            const std::uint8_t v = pixel[dx];
            red += engine.Red[v];
            green += engine.Green[v];
            blue += engine.Blue[v];
        }
    }
    engine.AverageRed = static_cast<std::uint8_t>(red / Matrix);
    engine.AverageGreen = static_cast<std::uint8_t>(green / Matrix);
    engine.AverageBlue = static_cast<std::uint8_t>(blue / Matrix);
}

// The row loop. `Search` sets FoundIndex and BestDistance from the current average.
template <int Matrix, class Search>
inline int SpanLoop(ColourEngine& engine, int lastIndex, int cutoff, const std::uint8_t* window,
                    std::uint8_t* dest, int width, host::Machine* screen, Search search) {
    // The cutoff is compared as the 16-bit unsigned number it always was.
    const auto limit = static_cast<std::uint16_t>(cutoff);
    for (int x = 0; x < width; ++x) {
        AverageBlock<Matrix>(engine, window, engine.Columns[x]);
        search(engine, lastIndex);
        if (engine.BestDistance >= limit && lastIndex != 255) {
            ++lastIndex;
            engine.FoundIndex = lastIndex;
            AddColour(engine, lastIndex, screen);
        }
        dest[x] = static_cast<std::uint8_t>(engine.FoundIndex);
    }
    return lastIndex;
}

// Arguments already brought into range by ProcessSpanUsing: lastIndex 0..255, width
// 1..ColumnTableSize.
using SpanFunction = int (*)(ColourEngine& engine, int lastIndex, int cutoff, int matrix,
                             const std::uint8_t* window, std::uint8_t* dest, int width,
                             host::Machine* screen);
using SearchFunction = void (*)(ColourEngine& engine, int lastIndex);

// Null where the build has no such code (not an x86 compiler).
SpanFunction VectorSpan(SearchKind kind);
SearchFunction VectorSearch(SearchKind kind);

}  // namespace colourgen::detail
