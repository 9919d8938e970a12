// Pieces of the colour engine shared by the plain and the vector builds of the span loop. Each
// instruction set gets its own copy of the loop with the search inlined, so nothing here may
// carry a target of its own.
#pragma once
#include <algorithm>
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

// AddColour without forgetting: the span loops add only above every candidate.
inline void StoreAverage(ColourEngine& engine, int index) {
    engine.Red[index] = engine.AverageRed;
    engine.Green[index] = engine.AverageGreen;
    engine.Blue[index] = engine.AverageBlue;
}

// The plain search over entries first .. candidates-1, going on from an answer (found, best)
// among the entries before them; ties go to the later entry.
void NearestInRange(ColourEngine& engine, int first, int candidates, unsigned best, int found);

// One remembered answer in 64 bits: the average (18 bits), the number of candidates (8), the
// index found (8), its distance (14, at most 3 * 63 * 63) and the generation (16).
struct CachedAnswer {
    static std::uint64_t Pack(std::uint32_t key, int candidates, int index, int distance,
                              std::uint16_t generation) {
        return key | static_cast<std::uint64_t>(candidates) << 18 |
               static_cast<std::uint64_t>(index) << 26 |
               static_cast<std::uint64_t>(distance) << 34 |
               static_cast<std::uint64_t>(generation) << 48;
    }
    static std::uint32_t Key(std::uint64_t v) { return v & 0x3FFFF; }
    static int Candidates(std::uint64_t v) { return static_cast<int>(v >> 18 & 0xFF); }
    static int Index(std::uint64_t v) { return static_cast<int>(v >> 26 & 0xFF); }
    static int Distance(std::uint64_t v) { return static_cast<int>(v >> 34 & 0x3FFF); }
    static std::uint16_t Generation(std::uint64_t v) { return static_cast<std::uint16_t>(v >> 48); }
};

// Past this many entries added since an answer, a full search is cheaper than the plain loop
// over the new ones.
inline constexpr int FewNewEntries = 24;

// NearestColour through the cache: the same index and distance as `search` alone. An answer
// found among n candidates is extended over the entries from n on (each of them later than
// the answer, so an equal distance takes it over, as in the full search).
template <class Search>
inline void CachedNearest(ColourEngine& engine, int lastIndex, Search& search) {
    const int candidates = lastIndex < 1 ? 1 : lastIndex;
    const std::uint32_t key = static_cast<std::uint32_t>(engine.AverageRed) << 12 |
                              static_cast<std::uint32_t>(engine.AverageGreen) << 6 |
                              engine.AverageBlue;
    NearestCache& cache = engine.Cache;
    std::uint64_t& slot = cache.Entries[(key * 0x9E3779B1u) >> (32 - NearestCache::Bits)];
    const std::uint64_t entry = slot;
    const int known = CachedAnswer::Candidates(entry);
    if (CachedAnswer::Generation(entry) == cache.Generation && CachedAnswer::Key(entry) == key &&
        known <= candidates) {
        if (known == candidates) {
            engine.FoundIndex = CachedAnswer::Index(entry);
            engine.BestDistance = static_cast<std::uint16_t>(CachedAnswer::Distance(entry));
            return;
        }
        if (candidates - known <= FewNewEntries) {
            NearestInRange(engine, known, candidates,
                           static_cast<unsigned>(CachedAnswer::Distance(entry)),
                           CachedAnswer::Index(entry));
        } else {
            search.Nearest(engine, lastIndex);
        }
    } else {
        search.Nearest(engine, lastIndex);
    }
    slot = CachedAnswer::Pack(key, candidates, engine.FoundIndex, engine.BestDistance,
                              cache.Generation);
    if (candidates > cache.Reach) cache.Reach = candidates;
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
// dropping the remainder. Columns past lastColumn read lastColumn.
template <int Matrix, class Colour>
inline void AverageBlock(ColourEngine& engine, const std::uint8_t* window, int column,
                         int lastColumn, Colour colour) {
    static_assert(Matrix == 4 || Matrix == 9);
    constexpr int side = Matrix == 4 ? 2 : 3;
    std::uint32_t sum = 0;
    if (column + side - 1 <= lastColumn) [[likely]] {
        for (int slot = 0; slot < side; ++slot) {
            const std::uint8_t* pixel = window + slot * LineSlotStride + column;
            for (int dx = 0; dx < side; ++dx) sum += colour(pixel[dx]);
        }
    } else {
        for (int slot = 0; slot < side; ++slot) {
            const std::uint8_t* row = window + slot * LineSlotStride;
            for (int dx = 0; dx < side; ++dx) sum += colour(row[std::min(column + dx, lastColumn)]);
        }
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
    const bool useCache = engine.UseCache;
    const int lastColumn = engine.PictureWidth - 1;
    for (int x = 0; x < width; ++x) {
        AverageBlock<Matrix>(engine, window, engine.Columns[x], lastColumn,
                             [&palette](std::uint8_t v) { return palette.Colours[v]; });
        if (useCache) {
            CachedNearest(engine, lastIndex, search);
        } else {
            search.Nearest(engine, lastIndex);
        }
        if (engine.BestDistance >= limit && lastIndex != 255) {
            ++lastIndex;
            engine.FoundIndex = lastIndex;
            StoreAverage(engine, lastIndex);
            // A caller that went back to a lower last index may overwrite an entry that
            // earlier answers were found among.
            if (lastIndex < engine.Cache.Reach) ForgetNearest(engine);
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
