// Pieces of the colour engine shared by the plain and the vector builds of the span loop. Each
// instruction set gets its own copy of the loop with the search inlined, so nothing here may
// carry a target of its own.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "engine/colour_engine.h"

namespace engine::detail {

// A colour with its three components in one word, ten bits apart, so that one addition sums
// all three: nine components of at most 63 stay below 1024.
inline std::uint32_t PackColour(const EngineState& engine, int i) {
    return engine.Red[i] | static_cast<std::uint32_t>(engine.Green[i]) << 10 |
           static_cast<std::uint32_t>(engine.Blue[i]) << 20;
}

// AddColour without forgetting: the span loops add only above every candidate.
inline void StoreAverage(EngineState& engine, int index) {
    engine.Red[index] = engine.AverageRed;
    engine.Green[index] = engine.AverageGreen;
    engine.Blue[index] = engine.AverageBlue;
}

// A block's average, 0-63 each.
struct Average {
    std::uint8_t Red, Green, Blue;
};

inline void SetAverage(EngineState& engine, Average average) {
    engine.AverageRed = average.Red;
    engine.AverageGreen = average.Green;
    engine.AverageBlue = average.Blue;
}

// The plain search over entries first .. candidates-1, going on from an answer (found, best)
// among the entries before them; ties go to the later entry.
inline void SearchRange(const EngineState& engine, Average average, int first, int candidates,
                        unsigned& best, int& found) {
    const int red = average.Red, green = average.Green, blue = average.Blue;
    for (int i = first; i < candidates; ++i) {
        // Give up on a candidate as soon as part of its distance is already too far.
        unsigned distance = engine.Squares[std::abs(engine.Red[i] - red)];
        if (distance > best) continue;
        distance += engine.Squares[std::abs(engine.Green[i] - green)];
        if (distance > best) continue;
        distance += engine.Squares[std::abs(engine.Blue[i] - blue)];
        if (distance <= best) {
            best = distance;
            found = i;
        }
    }
}

// Forgets the remembered answers and the region lists, or the answers alone.
void ForgetNearest(EngineState& engine);
void ForgetAnswers(EngineState& engine);

// SearchRange for the current average, the answer left in the engine.
void NearestInRange(EngineState& engine, int first, int candidates, unsigned best, int found);

// One remembered answer in 64 bits: the average (18 bits), the number of candidates (8), the
// index found (8), its distance (14, at most 3 * 63 * 63) and the generation (16).
struct CachedAnswer {
    static constexpr int CandidatesShift = 18;
    static constexpr int IndexShift = 26;
    static constexpr int DistanceShift = 34;
    static constexpr int GenerationShift = 48;
    static constexpr std::uint64_t KeyMask = (1u << CandidatesShift) - 1;
    static constexpr std::uint64_t CandidatesMask = 0xFF;
    static constexpr std::uint64_t IndexMask = 0xFF;
    static constexpr std::uint64_t DistanceMask = (1u << (GenerationShift - DistanceShift)) - 1;
    static_assert(IndexShift - CandidatesShift == 8 && DistanceShift - IndexShift == 8);
    static_assert(3 * 63 * 63 <= DistanceMask);

    static std::uint64_t Pack(std::uint32_t key, int candidates, int index, int distance,
                              std::uint16_t generation) {
        return key | static_cast<std::uint64_t>(candidates) << CandidatesShift |
               static_cast<std::uint64_t>(index) << IndexShift |
               static_cast<std::uint64_t>(distance) << DistanceShift |
               static_cast<std::uint64_t>(generation) << GenerationShift;
    }
    static std::uint32_t Key(std::uint64_t v) { return static_cast<std::uint32_t>(v & KeyMask); }
    static int Candidates(std::uint64_t v) {
        return static_cast<int>(v >> CandidatesShift & CandidatesMask);
    }
    static int Index(std::uint64_t v) { return static_cast<int>(v >> IndexShift & IndexMask); }
    static int Distance(std::uint64_t v) {
        return static_cast<int>(v >> DistanceShift & DistanceMask);
    }
    static std::uint16_t Generation(std::uint64_t v) {
        return static_cast<std::uint16_t>(v >> GenerationShift);
    }
    // The index and the distance; the rest says which question the answer is for.
    static constexpr std::uint64_t AnswerBits = IndexMask << IndexShift | DistanceMask
                                                                              << DistanceShift;
};

// How many entries a search looks at: entries 0 .. lastIndex-1, and entry 0 even when the last
// index is 0.
inline int CandidatesFor(int lastIndex) {
    return lastIndex < 1 ? 1 : lastIndex;
}

// Past this many entries added since an answer, a full search is cheaper than the plain loop
// over the new ones.
inline constexpr int FewNewEntries = 24;

// An average as the cache's key.
inline std::uint32_t AverageKey(Average average) {
    return static_cast<std::uint32_t>(average.Red) << 12 |
           static_cast<std::uint32_t>(average.Green) << 6 | average.Blue;
}

inline std::uint64_t& CacheSlot(NearestCache& cache, std::uint32_t key) {
    return cache.Entries[(key * 0x9E3779B1u) >> (32 - NearestCache::Bits)];
}

// The answer remembered for exactly the current candidates, when there is one.
inline bool Remembered(NearestCache& cache, std::uint32_t key, int lastIndex, int& found,
                       unsigned& distance) {
    const int candidates = CandidatesFor(lastIndex);
    const std::uint64_t entry = CacheSlot(cache, key);
    if ((entry ^ CachedAnswer::Pack(key, candidates, 0, 0, cache.Generation)) &
        ~CachedAnswer::AnswerBits) {
        return false;
    }
    found = CachedAnswer::Index(entry);
    distance = static_cast<unsigned>(CachedAnswer::Distance(entry));
    return true;
}

// NearestColour through the cache: the same index and distance as `search` alone. An answer
// found among n candidates is extended over the entries from n on (each of them later than
// the answer, so an equal distance takes it over, as in the full search).
template <class Search>
inline bool CachedNearest(EngineState& engine, int lastIndex, Search& search) {
    const int candidates = CandidatesFor(lastIndex);
    const std::uint32_t key =
        AverageKey({engine.AverageRed, engine.AverageGreen, engine.AverageBlue});
    NearestCache& cache = engine.Cache;
    std::uint64_t& slot = CacheSlot(cache, key);
    const std::uint64_t entry = slot;
    const int known = CachedAnswer::Candidates(entry);
    if (CachedAnswer::Generation(entry) == cache.Generation && CachedAnswer::Key(entry) == key &&
        known <= candidates) {
        if (known == candidates) {
            engine.FoundIndex = CachedAnswer::Index(entry);
            engine.BestDistance = static_cast<std::uint16_t>(CachedAnswer::Distance(entry));
            return true;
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
    return false;
}

// The working palette packed, rebuilt for every span and kept up to date as colours are added.
struct PackedPalette {
    std::array<std::uint32_t, 256> Colours;
    explicit PackedPalette(const EngineState& engine) {
        for (int i = 0; i < 256; ++i) Colours[i] = PackColour(engine, i);
    }
    void Set(const EngineState& engine, int i) { Colours[i] = PackColour(engine, i); }
};

// The average of a block from the sum of its packed colours, dropping the remainder.
template <BlockSize Block>
inline Average AverageOf(std::uint32_t sum) {
    constexpr std::uint32_t pixels = PixelsPerBlock(Block);
    return {static_cast<std::uint8_t>((sum & 1023) / pixels),
            static_cast<std::uint8_t>((sum >> 10 & 1023) / pixels),
            static_cast<std::uint8_t>((sum >> 20) / pixels)};
}

// Sums the packed colours (`colour(v)` for pixel byte v) of the block's pixels and divides.
// Columns past lastColumn read lastColumn.
template <BlockSize Block, class Colour>
inline Average AverageBlock(const std::uint8_t* window, int column, int lastColumn, Colour colour) {
    constexpr int side = BlockSide(Block);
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
    return AverageOf<Block>(sum);
}

// The list for the region of an average, brought up to entries 0 .. candidates-1; null when
// that region's list is longer than the lanes, is not made yet or the palette is short:
// search the whole palette then.
inline const RegionIndex::List* RegionList(EngineState& engine, Average average, int candidates) {
    if (candidates < RegionIndex::FewestEntries) return nullptr;
    RegionIndex& index = engine.Regions;
    const int number = RegionOf(average.Red, average.Green, average.Blue);
    const RegionIndex::Region& region = index.Regions[number];
    if (region.Ready != RegionIndex::ReadyStamp(index.Generation, candidates)) [[unlikely]] {
        PrepareRegion(engine, number, candidates);
        if (region.Unusable) return nullptr;
    }
    return &index.Lists[number];
}

// A search that tries the average's region list before the whole palette.
template <class Search>
struct RegionsThenWhole {
    Search& search;
    Average average;
    void Nearest(EngineState& engine, int lastIndex) {
        int found;
        unsigned distance;
        if (search.InRegion(engine, average, lastIndex, found, distance)) {
            engine.FoundIndex = found;
            engine.BestDistance = static_cast<std::uint16_t>(distance);
        } else {
            search.Nearest(engine, lastIndex);
        }
    }
};

// Pixels between two that still ask the remembered answers when the region lists go first, to
// tell whether the answers would have served.
inline constexpr int AnswerSampleEvery = 32;

// The row loop, in one of two orders. `search.Nearest` sets FoundIndex and BestDistance from
// the current average; `search.InRegion` may answer from the average's region list instead
// (false when it cannot); `search.Added` hears of every new colour, for searches that keep
// tables of their own. Returns how many pixels asked the remembered answers and how many of
// those found one.
//
// Remembered answers are cheaper than a region list when averages repeat, and a wasted look-up
// when they do not (a noisy picture). With the region lists first, every AnswerSampleEvery-th
// pixel still asks the answers, so that the adaptive order can tell when to go back.
struct SpanCounts {
    int LastIndex, Asked, Remembered;
};

// Stores the average as a new colour at the next index; returns that index.
template <class Search, class Blocks>
inline int AddAverage(EngineState& engine, int lastIndex, Average average, const ColourAdded& added,
                      Blocks& blocks, Search& search) {
    ++lastIndex;
    SetAverage(engine, average);
    StoreAverage(engine, lastIndex);
    // A caller that went back to a lower last index may overwrite an entry that earlier
    // answers or region lists were made from.
    if (lastIndex < std::max(engine.Cache.Reach, engine.Regions.Reach)) ForgetNearest(engine);
    if (added) added(lastIndex, average.Red, average.Green, average.Blue);
    blocks.Added(engine, lastIndex);
    search.Added(engine, lastIndex);
    return lastIndex;
}

template <ShortcutOrder Order, class Search, class Blocks>
inline SpanCounts SpanLoopIn(EngineState& engine, int lastIndex, int cutoff, std::uint8_t* dest,
                             int width, const ColourAdded& added, Search& search, Blocks& blocks) {
    // The cutoff is compared as the 16-bit unsigned number it always was.
    const auto limit = static_cast<std::uint16_t>(cutoff);
    int asked = 0, remembered = 0;
    int found = 0;
    unsigned distance = 0;
    Average average{};
    // An enlargement repeats columns: a pixel with the previous one's block has its answer as
    // long as no colour came in since (an added colour starts the comparison afresh).
    int previousColumn = -1;
    for (int x = 0; x < width; ++x) {
        if constexpr (Order != ShortcutOrder::None) {
            const int column = engine.Columns[x];
            if (column == previousColumn) {
                dest[x] = static_cast<std::uint8_t>(found);
                continue;
            }
            previousColumn = column;
        }
        average = blocks.At(x);
        if constexpr (Order == ShortcutOrder::None) {
            SetAverage(engine, average);
            search.Nearest(engine, lastIndex);
            found = engine.FoundIndex;
            distance = engine.BestDistance;
        } else if constexpr (Order == ShortcutOrder::AnswersFirst) {
            ++asked;
            if (Remembered(engine.Cache, AverageKey(average), lastIndex, found, distance)) {
                ++remembered;
            } else {
                SetAverage(engine, average);
                remembered += CachedNearest(engine, lastIndex, search);
                found = engine.FoundIndex;
                distance = engine.BestDistance;
            }
        } else {
            if (x % AnswerSampleEvery == 0) {
                SetAverage(engine, average);
                ++asked;
                RegionsThenWhole<Search> regionsThenWhole{search, average};
                remembered += CachedNearest(engine, lastIndex, regionsThenWhole);
                found = engine.FoundIndex;
                distance = engine.BestDistance;
            } else if (!search.InRegion(engine, average, lastIndex, found, distance)) {
                SetAverage(engine, average);
                ++asked;
                remembered += CachedNearest(engine, lastIndex, search);
                found = engine.FoundIndex;
                distance = engine.BestDistance;
            }
        }
        if (distance >= limit && lastIndex != 255) {
            lastIndex = AddAverage(engine, lastIndex, average, added, blocks, search);
            found = lastIndex;
            previousColumn = -1;
        }
        dest[x] = static_cast<std::uint8_t>(found);
    }
    // The engine's fields are left holding the last pixel's average and answer.
    SetAverage(engine, average);
    engine.FoundIndex = found;
    engine.BestDistance = static_cast<std::uint16_t>(distance);
    return {lastIndex, asked, remembered};
}

// In Adaptive order a span goes to the region lists first when fewer than half of the previous
// span's look-ups found a remembered answer. `blocks.At(x)` gives the average of output pixel
// x's block; `blocks.Added` hears of every new colour, for blocks that average from the palette.
template <class Search, class Blocks>
inline int SpanLoop(EngineState& engine, int lastIndex, int cutoff, std::uint8_t* dest, int width,
                    const ColourAdded& added, Search& search, Blocks& blocks) {
    ShortcutOrder order = engine.Shortcuts;
    if (order == ShortcutOrder::Adaptive) {
        order = engine.Regions.GoFirst ? ShortcutOrder::RegionsFirst : ShortcutOrder::AnswersFirst;
    }
    SpanCounts counts;
    switch (order) {
        case ShortcutOrder::None:
            counts = SpanLoopIn<ShortcutOrder::None>(engine, lastIndex, cutoff, dest, width, added,
                                                     search, blocks);
            break;
        case ShortcutOrder::RegionsFirst:
            counts = SpanLoopIn<ShortcutOrder::RegionsFirst>(engine, lastIndex, cutoff, dest, width,
                                                             added, search, blocks);
            break;
        default:
            counts = SpanLoopIn<ShortcutOrder::AnswersFirst>(engine, lastIndex, cutoff, dest, width,
                                                             added, search, blocks);
            break;
    }
    if (counts.Asked > 0) engine.Regions.GoFirst = 2 * counts.Remembered < counts.Asked;
    return counts.LastIndex;
}

// Each block averaged from the window, from the working palette packed (kept up to date as
// colours are added: a pixel may be an entry the span adds).
template <BlockSize Block>
struct DirectBlocks {
    const std::uint8_t* window;
    const std::int16_t* columns;
    int lastColumn;
    PackedPalette palette;
    DirectBlocks(const EngineState& engine, const std::uint8_t* source)
        : window(source),
          columns(engine.Columns.data()),
          lastColumn(engine.PictureWidth - 1),
          palette(engine) {}
    Average At(int x) const {
        return AverageBlock<Block>(window, columns[x], lastColumn,
                                   [this](std::uint8_t v) { return palette.Colours[v]; });
    }
    void Added(const EngineState& engine, int index) { palette.Set(engine, index); }
};

// The span loop over blocks averaged one by one.
template <BlockSize Block, class Search>
inline int DirectSpanLoop(EngineState& engine, int lastIndex, int cutoff,
                          const std::uint8_t* window, std::uint8_t* dest, int width,
                          const ColourAdded& added, Search& search) {
    DirectBlocks<Block> blocks(engine, window);
    return SpanLoop(engine, lastIndex, cutoff, dest, width, added, search, blocks);
}

// Arguments already brought into range by ProcessSpanUsing: lastIndex 0..255, width
// 1..ColumnTableSize.
using SpanFunction = int (*)(EngineState& engine, int lastIndex, int cutoff, BlockSize block,
                             const std::uint8_t* window, std::uint8_t* dest, int width,
                             const ColourAdded& added);
using SearchFunction = void (*)(EngineState& engine, int lastIndex);

// Null where the build has no such code (not an x86 compiler).
SpanFunction VectorSpan(SearchKind kind);
SearchFunction VectorSearch(SearchKind kind);

}  // namespace engine::detail
