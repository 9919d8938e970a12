// Vector builds of the nearest-colour search and of the span loop around it.
//
// Each lane works on one candidate in 16 bits. A lane keeps the smallest value it has met and
// the highest index with that value (a later, equal value replaces the earlier one); at the
// end, of the lanes holding the overall minimum, the one with the highest index wins. That is
// exactly the plain loop's answer, ties included.
//
// SSE2 computes the distance itself (at most 3 * 63 * 63 = 11907). AVX2 and AVX-512 use
//     distance = Power[i] - 2 (Red[i] r + Green[i] g + Blue[i] b) + (r^2 + g^2 + b^2)
// with Power[i] = Red[i]^2 + Green[i]^2 + Blue[i]^2: the bracket is two byte multiply-adds per
// lane, and the last term, the same for every candidate, is added to the winner only. Every
// value stays within -23814 .. 11907, so 16-bit lanes are exact and equal distances stay equal.
// Both rely on components of 0 to 63, which LoadPaletteTables and AddColour guarantee.
#include <array>

#include "engine/colour_engine_detail.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 warns inside its own AVX-512 headers about the undefined vector many intrinsics
// start from; the warning is about the header, not about this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define HUEWARP_X86_SEARCH 1
#include "engine/block_averages.h"
#include "engine/kernel_attributes.h"
#endif

namespace engine::detail {

#if HUEWARP_X86_SEARCH
namespace {

// What a lane past the last candidate holds: above any real value.
constexpr short NoCandidate = 0x7FFF;

constexpr std::array<std::int16_t, 256> MakeIndices() {
    std::array<std::int16_t, 256> indices{};
    for (int i = 0; i < 256; ++i) indices[i] = static_cast<std::int16_t>(i);
    return indices;
}
alignas(64) constexpr std::array<std::int16_t, 256> Indices = MakeIndices();

// The palette rearranged for the multiply-add form, rebuilt for every span and kept up to date
// as colours are added.
struct alignas(64) SearchTables {
    std::array<std::uint16_t, 256> RedGreen;  // red in the low byte, green in the high byte
    std::array<std::uint16_t, 256> BlueOnly;  // blue in the low byte
    std::array<std::int16_t, 256> Power;

    void Set(const EngineState& engine, int i) {
        const SearchLane lane = SearchLaneOf(engine.Red[i], engine.Green[i], engine.Blue[i]);
        RedGreen[i] = lane.RedGreen;
        BlueOnly[i] = lane.BlueOnly;
        Power[i] = lane.Power;
    }
    void Fill(const EngineState& engine) {
        for (int i = 0; i < 256; ++i) Set(engine, i);
    }
};

// The tables, made at a span's first whole-palette search: a span the region lists answer
// never needs them.
struct LazyTables {
    SearchTables tables;
    bool made = false;
    const SearchTables& Get(const EngineState& engine) {
        if (!made) [[unlikely]] {
            tables.Fill(engine);
            made = true;
        }
        return tables;
    }
    void Set(const EngineState& engine, int i) {
        if (made) tables.Set(engine, i);
    }
};

// Per lane, the signed bytes (-2 first, -2 second) that multiply a lane's two palette bytes.
inline short Coefficients(int first, int second) {
    return static_cast<short>(static_cast<std::uint8_t>(-2 * first) |
                              static_cast<std::uint8_t>(-2 * second) << 8);
}

inline int AverageSquares(const EngineState& engine) {
    return engine.AverageRed * engine.AverageRed + engine.AverageGreen * engine.AverageGreen +
           engine.AverageBlue * engine.AverageBlue;
}

// ---- SSE2: 8 candidates a step, straight from the byte tables ----

HUEWARP_KERNEL("sse2") __m128i LoadWide128(const std::uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

HUEWARP_KERNEL("sse2") __m128i Square128(__m128i component, __m128i average) {
    const __m128i difference = _mm_sub_epi16(component, average);
    return _mm_mullo_epi16(difference, difference);
}

// The smallest (largest) of eight signed lanes.
HUEWARP_KERNEL("sse2") int MinLane128(__m128i v) {
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(v));
}

HUEWARP_KERNEL("sse2") int MaxLane128(__m128i v) {
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(v));
}

struct Sse2Search {
    explicit Sse2Search(const EngineState&) {}
    void Added(const EngineState&, int) {}
    bool InRegion(EngineState&, Average, int, int&, unsigned&) { return false; }
    __attribute__((target("sse2"))) void Nearest(EngineState& engine, int lastIndex);
};

__attribute__((target("sse2"))) void Sse2Search::Nearest(EngineState& engine, int lastIndex) {
    const int count = CandidatesFor(lastIndex);
    const __m128i red = _mm_set1_epi16(engine.AverageRed);
    const __m128i green = _mm_set1_epi16(engine.AverageGreen);
    const __m128i blue = _mm_set1_epi16(engine.AverageBlue);
    const __m128i limit = _mm_set1_epi16(static_cast<short>(count));
    const __m128i none = _mm_set1_epi16(NoCandidate);
    __m128i bestDistance = none;
    __m128i bestIndex = _mm_setzero_si128();
    for (int base = 0; base < count; base += 8) {
        const __m128i index = _mm_load_si128(reinterpret_cast<const __m128i*>(&Indices[base]));
        __m128i distance =
            _mm_add_epi16(_mm_add_epi16(Square128(LoadWide128(engine.Red.data() + base), red),
                                        Square128(LoadWide128(engine.Green.data() + base), green)),
                          Square128(LoadWide128(engine.Blue.data() + base), blue));
        if (base + 8 > count) {
            // Distances are never negative here, so or-ing in 7FFF gives exactly 7FFF.
            const __m128i inside = _mm_cmplt_epi16(index, limit);
            distance = _mm_or_si128(distance, _mm_andnot_si128(inside, none));
        }
        const __m128i farther = _mm_cmpgt_epi16(distance, bestDistance);
        bestDistance = _mm_min_epi16(bestDistance, distance);
        bestIndex =
            _mm_or_si128(_mm_and_si128(farther, bestIndex), _mm_andnot_si128(farther, index));
    }
    const int best = MinLane128(bestDistance);
    const __m128i atBest = _mm_cmpeq_epi16(bestDistance, _mm_set1_epi16(static_cast<short>(best)));
    engine.FoundIndex = MaxLane128(_mm_and_si128(atBest, bestIndex));
    engine.BestDistance = static_cast<std::uint16_t>(best);
}

// ---- AVX2: 16 candidates a step ----

HUEWARP_KERNEL("avx2") __m256i Load256(const void* p) {
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

// The lanes' results as unsigned 32-bit keys: the value with its sign bit flipped (so that
// unsigned order is signed order) above 255 minus the index (so that among equal values the
// highest index gives the smallest key). The smallest key is the answer.
HUEWARP_KERNEL("avx2") __m256i SmallerKeys256(__m256i values, __m256i indices) {
    const __m256i flipped = _mm256_xor_si256(values, _mm256_set1_epi16(static_cast<short>(0x8000)));
    const __m256i reversed = _mm256_sub_epi16(_mm256_set1_epi16(255), indices);
    return _mm256_min_epu32(_mm256_unpacklo_epi16(reversed, flipped),
                            _mm256_unpackhi_epi16(reversed, flipped));
}

HUEWARP_KERNEL("avx2") std::uint32_t SmallestKey256(__m256i keys) {
    __m128i v = _mm_min_epu32(_mm256_castsi256_si128(keys), _mm256_extracti128_si256(keys, 1));
    v = _mm_min_epu32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_min_epu32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

// Hands the answer of the smallest key to the engine.
inline void TakeKey(EngineState& engine, std::uint32_t key) {
    const int value = static_cast<std::int16_t>((key >> 16) ^ 0x8000);
    engine.FoundIndex = 255 - static_cast<int>(key & 0xFFFF);
    engine.BestDistance = static_cast<std::uint16_t>(value + AverageSquares(engine));
}

struct Avx2Search {
    LazyTables tables;
    explicit Avx2Search(const EngineState&) {}
    void Added(const EngineState& engine, int index) { tables.Set(engine, index); }
    __attribute__((target("avx2"))) void Nearest(EngineState& engine, int lastIndex);
    __attribute__((target("avx2"))) bool InRegion(EngineState& engine, Average average,
                                                  int lastIndex, int& found, unsigned& distance);
};

// One step of 16 candidates; `outside` marks lanes past the last candidate (tail step only).
template <bool Tail>
HUEWARP_KERNEL("avx2")
void Step256(const SearchTables& tables, int base, __m256i redGreen, __m256i blue, __m256i outside,
             __m256i& bestValue, __m256i& bestIndex) {
    const __m256i index = Load256(&Indices[base]);
    __m256i value = _mm256_add_epi16(
        Load256(&tables.Power[base]),
        _mm256_add_epi16(_mm256_maddubs_epi16(Load256(&tables.RedGreen[base]), redGreen),
                         _mm256_maddubs_epi16(Load256(&tables.BlueOnly[base]), blue)));
    if constexpr (Tail) value = _mm256_blendv_epi8(value, _mm256_set1_epi16(NoCandidate), outside);
    const __m256i farther = _mm256_cmpgt_epi16(value, bestValue);
    bestValue = _mm256_min_epi16(bestValue, value);
    bestIndex = _mm256_blendv_epi8(index, bestIndex, farther);
}

__attribute__((target("avx2"))) void Avx2Search::Nearest(EngineState& engine, int lastIndex) {
    const SearchTables& made = tables.Get(engine);
    const int count = CandidatesFor(lastIndex);
    const __m256i redGreen =
        _mm256_set1_epi16(Coefficients(engine.AverageRed, engine.AverageGreen));
    const __m256i blue = _mm256_set1_epi16(Coefficients(engine.AverageBlue, 0));
    __m256i bestValue = _mm256_set1_epi16(NoCandidate);
    __m256i bestIndex = _mm256_setzero_si256();
    int base = 0;
    for (; base + 16 <= count; base += 16) {
        Step256<false>(made, base, redGreen, blue, __m256i{}, bestValue, bestIndex);
    }
    if (base < count) {
        const __m256i outside = _mm256_cmpgt_epi16(
            Load256(&Indices[base]), _mm256_set1_epi16(static_cast<short>(count - 1)));
        Step256<true>(made, base, redGreen, blue, outside, bestValue, bestIndex);
    }
    TakeKey(engine, SmallestKey256(SmallerKeys256(bestValue, bestIndex)));
}

// ---- Region lists (see region_index.h) ----
//
// A list's distances are computed whole: the bytes' absolute differences multiplied by
// themselves and added in pairs, at most 3 * 63 * 63 = 11907. Lanes past the list hold a
// colour at least 12288 away from any average (see RegionIndex), so no mask is needed. Each
// lane's distance, held at LargestBound + 1 at most, goes above four bits that put the later
// entries first: the smallest of these keys, which one minpos finds, is the answer, ties
// included. The AVX-512 build runs the same code: sixteen lanes are one AVX2 register.

// Lane i's four low bits: 15 - i, so that of equal distances the later entry's key is smaller.
static_assert(RegionIndex::Lanes == 16 && (RegionIndex::LargestBound + 1) << 4 <= 0xFFFF);
HUEWARP_KERNEL("avx2") __m256i LaneOrder256() {
    return _mm256_setr_epi16(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

HUEWARP_KERNEL("avx2")
bool NearestInList(EngineState& engine, Average average, int lastIndex, int& found,
                   unsigned& distance) {
    const RegionIndex::List* list = RegionList(engine, average, CandidatesFor(lastIndex));
    if (list == nullptr) return false;
    const __m256i redGreen =
        _mm256_set1_epi16(static_cast<short>(average.Red | average.Green << 8));
    const __m256i blue = _mm256_set1_epi16(average.Blue);
    const __m256i listBlue =
        _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(list->Blue.data())));
    const __m256i rg = _mm256_abs_epi8(_mm256_sub_epi8(Load256(list->RedGreen.data()), redGreen));
    const __m256i b = _mm256_abs_epi8(_mm256_sub_epi8(listBlue, blue));
    const __m256i distances =
        _mm256_add_epi16(_mm256_maddubs_epi16(rg, rg), _mm256_maddubs_epi16(b, b));
    const __m256i held = _mm256_min_epu16(
        distances, _mm256_set1_epi16(static_cast<short>(RegionIndex::LargestBound + 1)));
    const __m256i keys = _mm256_or_si256(_mm256_slli_epi16(held, 4), LaneOrder256());
    const int key = LeastLane(keys);
    found = list->Entry[15 - (key & 15)];
    distance = static_cast<unsigned>(key) >> 4;
    return true;
}

__attribute__((target("avx2"))) bool Avx2Search::InRegion(EngineState& engine, Average average,
                                                          int lastIndex, int& found,
                                                          unsigned& distance) {
    return NearestInList(engine, average, lastIndex, found, distance);
}

// ---- AVX-512BW: 32 candidates a step ----

HUEWARP_KERNEL(HUEWARP_AVX512) __m512i Load512(const void* p) {
    return _mm512_load_si512(p);
}

HUEWARP_KERNEL(HUEWARP_AVX512) __m256i LowHalf512(__m512i v) {
    return _mm512_castsi512_si256(v);
}

HUEWARP_KERNEL(HUEWARP_AVX512) __m256i HighHalf512(__m512i v) {
    return _mm512_extracti64x4_epi64(v, 1);
}

struct Avx512Search {
    LazyTables tables;
    explicit Avx512Search(const EngineState&) {}
    void Added(const EngineState& engine, int index) { tables.Set(engine, index); }
    __attribute__((target(HUEWARP_AVX512))) void Nearest(EngineState& engine, int lastIndex);
    __attribute__((target(HUEWARP_AVX512))) bool InRegion(EngineState& engine, Average average,
                                                          int lastIndex, int& found,
                                                          unsigned& distance);
};

// One step of 32 candidates; only the lanes in `lanes` take part.
HUEWARP_KERNEL(HUEWARP_AVX512)
void Step512(const SearchTables& tables, int base, __m512i redGreen, __m512i blue, __mmask32 lanes,
             __m512i& bestValue, __m512i& bestIndex) {
    const __m512i value = _mm512_add_epi16(
        Load512(&tables.Power[base]),
        _mm512_add_epi16(_mm512_maddubs_epi16(Load512(&tables.RedGreen[base]), redGreen),
                         _mm512_maddubs_epi16(Load512(&tables.BlueOnly[base]), blue)));
    // The index follows the comparison; the value takes a plain minimum, which keeps the chain
    // from one step to the next short.
    const __mmask32 nearer = _mm512_mask_cmple_epi16_mask(lanes, value, bestValue);
    bestValue = _mm512_mask_min_epi16(bestValue, lanes, bestValue, value);
    bestIndex = _mm512_mask_mov_epi16(bestIndex, nearer, Load512(&Indices[base]));
}

__attribute__((target(HUEWARP_AVX512))) void Avx512Search::Nearest(EngineState& engine,
                                                                   int lastIndex) {
    const SearchTables& made = tables.Get(engine);
    const int count = CandidatesFor(lastIndex);
    const __m512i redGreen =
        _mm512_set1_epi16(Coefficients(engine.AverageRed, engine.AverageGreen));
    const __m512i blue = _mm512_set1_epi16(Coefficients(engine.AverageBlue, 0));
    __m512i bestValue = _mm512_set1_epi16(NoCandidate);
    __m512i bestIndex = _mm512_setzero_si512();
    int base = 0;
    for (; base + 32 <= count; base += 32) {
        Step512(made, base, redGreen, blue, ~__mmask32{0}, bestValue, bestIndex);
    }
    if (base < count) {
        Step512(made, base, redGreen, blue, (1u << (count - base)) - 1, bestValue, bestIndex);
    }
    const __m512i flipped =
        _mm512_xor_si512(bestValue, _mm512_set1_epi16(static_cast<short>(0x8000)));
    const __m512i reversed = _mm512_sub_epi16(_mm512_set1_epi16(255), bestIndex);
    const __m512i keys = _mm512_min_epu32(_mm512_unpacklo_epi16(reversed, flipped),
                                          _mm512_unpackhi_epi16(reversed, flipped));
    TakeKey(engine, SmallestKey256(_mm256_min_epu32(LowHalf512(keys), HighHalf512(keys))));
}

__attribute__((target(HUEWARP_AVX512))) bool Avx512Search::InRegion(EngineState& engine,
                                                                    Average average, int lastIndex,
                                                                    int& found,
                                                                    unsigned& distance) {
    return NearestInList(engine, average, lastIndex, found, distance);
}

// ---- The span loops, one per instruction set, each with its search inlined ----

// The AVX2 and AVX-512 span loop: the whole span's block averages at once where the pixels
// allow (see block_averages.h), else one block at a time.
// Without a target of its own, so that each span function inlines the search into it.
template <BlockSize Block, class Search>
inline int TabledSpanLoop(EngineState& engine, int lastIndex, int cutoff,
                          const std::uint8_t* window, std::uint8_t* dest, int width,
                          const ColourAdded& added, Search& search) {
    if (lastIndex >= ShuffledColours - 1) {
        BlockAverages table;
        if (FillBlockAverages<Block>(engine, window, width, table)) {
            TabledBlocks blocks{table, engine.Columns.data()};
            return SpanLoop(engine, lastIndex, cutoff, dest, width, added, search, blocks);
        }
    }
    return DirectSpanLoop<Block>(engine, lastIndex, cutoff, window, dest, width, added, search);
}

#define HUEWARP_SPAN(name, isa, loop)                                                              \
    __attribute__((target(isa), flatten)) int name##Span(                                          \
        EngineState& engine, int lastIndex, int cutoff, BlockSize block,                           \
        const std::uint8_t* window, std::uint8_t* dest, int width, const ColourAdded& added) {     \
        name##Search search(engine);                                                               \
        if (block == BlockSize::ThreeByThree) {                                                    \
            return loop<BlockSize::ThreeByThree>(engine, lastIndex, cutoff, window, dest, width,   \
                                                 added, search);                                   \
        }                                                                                          \
        return loop<BlockSize::TwoByTwo>(engine, lastIndex, cutoff, window, dest, width, added,    \
                                         search);                                                  \
    }                                                                                              \
    __attribute__((target(isa), flatten)) void name##Nearest(EngineState& engine, int lastIndex) { \
        name##Search search(engine);                                                               \
        search.Nearest(engine, lastIndex);                                                         \
    }

HUEWARP_SPAN(Sse2, "sse2", DirectSpanLoop)
HUEWARP_SPAN(Avx2, "avx2", TabledSpanLoop)
HUEWARP_SPAN(Avx512, HUEWARP_AVX512, TabledSpanLoop)

}  // namespace

SpanFunction VectorSpan(SearchKind kind) {
    switch (kind) {
        case SearchKind::Sse2:
            return Sse2Span;
        case SearchKind::Avx2:
            return Avx2Span;
        case SearchKind::Avx512:
            return Avx512Span;
        case SearchKind::Scalar:
            break;
    }
    return nullptr;
}

SearchFunction VectorSearch(SearchKind kind) {
    switch (kind) {
        case SearchKind::Sse2:
            return Sse2Nearest;
        case SearchKind::Avx2:
            return Avx2Nearest;
        case SearchKind::Avx512:
            return Avx512Nearest;
        case SearchKind::Scalar:
            break;
    }
    return nullptr;
}

#else

SpanFunction VectorSpan(SearchKind) {
    return nullptr;
}
SearchFunction VectorSearch(SearchKind) {
    return nullptr;
}

#endif

}  // namespace engine::detail
