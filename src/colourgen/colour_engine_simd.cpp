// Vector builds of the nearest-colour search and of the span loop around it.
//
// Each lane works on one candidate in 16 bits: a distance is at most 3 * 63 * 63 = 11907, so
// it fits and signed comparisons are exact. A lane keeps the smallest distance it has met and
// the highest index with that distance (a later, equal distance replaces the earlier one);
// at the end the lanes holding the overall minimum give up their indices and the highest
// wins. That is exactly the plain loop's answer, ties included.
#include "colourgen/colour_engine_detail.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only for x86 compilers; elsewhere the name stays undefined, `#if` reads it as 0, and
// only the two functions that return null are built.
#define HUEWARP_X86_SEARCH 1
#endif

namespace colourgen::detail {

#if HUEWARP_X86_SEARCH
namespace {

// What a lane past the last candidate holds: farther than any real distance.
constexpr short NoCandidate = 0x7FFF;

// Entry 0 is examined even when the last index is 0.
inline int Candidates(int lastIndex) { return lastIndex == 0 ? 1 : lastIndex; }

// Each helper is compiled for the named instruction set and forced inline, so it folds into the
// search that calls it. That search, and the span function built from it, carry the same target,
// which is what allows the inlining.
#define HUEWARP_KERNEL(isa) __attribute__((target(isa), always_inline)) inline

// ---- SSE2: 8 candidates a step ----

HUEWARP_KERNEL("sse2") __m128i LoadWide128(const std::uint8_t* p) {
    // Reads eight palette bytes, one component for eight candidates, and widens each to a 16-bit
    // lane by interleaving with zeros. The last step reads all eight even when fewer candidates
    // remain; the surplus lanes are overwritten with NoCandidate before they are compared.
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

// Components are 0..63, so the difference is -63..63 and its square is at most 3969; the low 16
// bits that mullo keeps are therefore the exact product.
HUEWARP_KERNEL("sse2") __m128i Square128(__m128i component, __m128i average) {
    const __m128i difference = _mm_sub_epi16(component, average);
    return _mm_mullo_epi16(difference, difference);
}

// Lane 0 of the result = the smallest (or largest) of the eight lanes.
HUEWARP_KERNEL("sse2") int MinLane128(__m128i v) {
    // The lanes are folded pairwise: first the 64-bit halves are swapped, then the 32-bit pairs,
    // then the 16-bit lanes within the low half. After three minima every lane, lane 0 included,
    // holds the smallest of the eight, and the cast keeps its sign.
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(v));
}

// The same fold with max. It is used on indices 0..255 and zeros, so the signed comparison is
// exact.
HUEWARP_KERNEL("sse2") int MaxLane128(__m128i v) {
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(v));
}

// Example: lastIndex 10 gives count 10, so there are two steps. Base 0 covers candidates 0..7;
// base 8 covers lanes for 8..15, of which only 8 and 9 are real.
HUEWARP_KERNEL("sse2") void SearchSse2(ColourEngine& engine, int lastIndex) {
    const int count = Candidates(lastIndex);
    const __m128i red = _mm_set1_epi16(engine.AverageRed);
    const __m128i green = _mm_set1_epi16(engine.AverageGreen);
    const __m128i blue = _mm_set1_epi16(engine.AverageBlue);
    const __m128i limit = _mm_set1_epi16(static_cast<short>(count));
    const __m128i none = _mm_set1_epi16(NoCandidate);
    __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i bestDistance = none;
    __m128i bestIndex = _mm_setzero_si128();
    for (int base = 0; base < count; base += 8) {
        __m128i distance = _mm_add_epi16(
            _mm_add_epi16(Square128(LoadWide128(engine.Red.data() + base), red),
                          Square128(LoadWide128(engine.Green.data() + base), green)),
            Square128(LoadWide128(engine.Blue.data() + base), blue));
        // Only a partial last step needs masking. Lanes whose index is at or past count get their
        // distance ORed with 0x7FFF. Every real distance is below 0x8000, so the result is exactly
        // NoCandidate and never beats a real candidate.
        if (base + 8 > count) {
            const __m128i inside = _mm_cmplt_epi16(index, limit);
            distance = _mm_or_si128(distance, _mm_andnot_si128(inside, none));
        }
        // The strict greater-than keeps the old index only where the new distance is larger. On an
        // equal or smaller distance the lane takes the newer index, which is how the highest index
        // wins a tie.
        const __m128i farther = _mm_cmpgt_epi16(distance, bestDistance);
        bestDistance = _mm_min_epi16(bestDistance, distance);
        // SSE2 has no byte blend, so the choice is made with and/andnot/or on the comparison mask.
        bestIndex = _mm_or_si128(_mm_and_si128(farther, bestIndex),
                                 _mm_andnot_si128(farther, index));
        index = _mm_add_epi16(index, _mm_set1_epi16(8));
    }
    // Count is at least 1, so lane 0 always held a real candidate and the minimum is a real
    // distance. Other lanes' indices are zeroed by the AND, and the max then picks the highest
    // index among the lanes at that minimum.
    const int best = MinLane128(bestDistance);
    const __m128i atBest = _mm_cmpeq_epi16(bestDistance, _mm_set1_epi16(static_cast<short>(best)));
    engine.FoundIndex = MaxLane128(_mm_and_si128(atBest, bestIndex));
    engine.BestDistance = static_cast<std::uint16_t>(best);
}

// ---- AVX2: 16 candidates a step ----

HUEWARP_KERNEL("avx2") __m256i LoadWide256(const std::uint8_t* p) {
    // Reads sixteen bytes and zero-extends each to a 16-bit lane.
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

HUEWARP_KERNEL("avx2") __m256i Square256(__m256i component, __m256i average) {
    const __m256i difference = _mm256_sub_epi16(component, average);
    return _mm256_mullo_epi16(difference, difference);
}

// phminposuw finds the smallest of eight unsigned lanes; the largest is the smallest inverse.
HUEWARP_KERNEL("avx2") int MinLane256(__m256i v) {
    // The two 128-bit halves are merged with an unsigned min, which is exact because distances are
    // never negative. phminposuw puts the minimum in the low 16 bits and its position above them,
    // so the mask keeps only the value.
    const __m128i half = _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_cvtsi128_si32(_mm_minpos_epu16(half)) & 0xFFFF;
}

// Inverting every bit turns the largest lane into the smallest. The `~` after phminposuw turns it
// back, and the mask drops the position bits.
HUEWARP_KERNEL("avx2") int MaxLane256(__m256i v) {
    const __m128i half = _mm_max_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i inverse = _mm_xor_si128(half, _mm_set1_epi16(-1));
    return ~_mm_cvtsi128_si32(_mm_minpos_epu16(inverse)) & 0xFFFF;
}

HUEWARP_KERNEL("avx2") void SearchAvx2(ColourEngine& engine, int lastIndex) {
    const int count = Candidates(lastIndex);
    const __m256i red = _mm256_set1_epi16(engine.AverageRed);
    const __m256i green = _mm256_set1_epi16(engine.AverageGreen);
    const __m256i blue = _mm256_set1_epi16(engine.AverageBlue);
    const __m256i limit = _mm256_set1_epi16(static_cast<short>(count));
    const __m256i none = _mm256_set1_epi16(NoCandidate);
    __m256i index = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m256i bestDistance = none;
    __m256i bestIndex = _mm256_setzero_si256();
    for (int base = 0; base < count; base += 16) {
        __m256i distance = _mm256_add_epi16(
            _mm256_add_epi16(Square256(LoadWide256(engine.Red.data() + base), red),
                             Square256(LoadWide256(engine.Green.data() + base), green)),
            Square256(LoadWide256(engine.Blue.data() + base), blue));
        if (base + 16 > count) {
            // AVX2 has only a greater-than comparison, so "index >= count" is written as "index >
            // count - 1".
            const __m256i outside = _mm256_cmpgt_epi16(index, _mm256_sub_epi16(limit, _mm256_set1_epi16(1)));
            distance = _mm256_or_si256(distance, _mm256_and_si256(outside, none));
        }
        const __m256i farther = _mm256_cmpgt_epi16(distance, bestDistance);
        bestDistance = _mm256_min_epi16(bestDistance, distance);
        // Each lane of `farther` is all ones or all zeros, so the byte blend keeps bestIndex where
        // the new distance is larger and takes index otherwise.
        bestIndex = _mm256_blendv_epi8(index, bestIndex, farther);
        index = _mm256_add_epi16(index, _mm256_set1_epi16(16));
    }
    const int best = MinLane256(bestDistance);
    const __m256i atBest =
        _mm256_cmpeq_epi16(bestDistance, _mm256_set1_epi16(static_cast<short>(best)));
    engine.FoundIndex = MaxLane256(_mm256_and_si256(atBest, bestIndex));
    engine.BestDistance = static_cast<std::uint16_t>(best);
}

// ---- AVX-512BW: 32 candidates a step ----

#define HUEWARP_AVX512 "avx2,avx512f,avx512bw"

// Reads thirty-two bytes and zero-extends them to 16-bit lanes.
HUEWARP_KERNEL(HUEWARP_AVX512) __m512i LoadWide512(const std::uint8_t* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

HUEWARP_KERNEL(HUEWARP_AVX512) __m512i Square512(__m512i component, __m512i average) {
    const __m512i difference = _mm512_sub_epi16(component, average);
    return _mm512_mullo_epi16(difference, difference);
}

// The two halves of a 512-bit vector. The zero-masking forms keep GCC 12 from warning about
// the undefined vector its plain extract starts from; they compile to the same instructions.
HUEWARP_KERNEL(HUEWARP_AVX512) __m256i LowHalf512(__m512i v) {
    // Mask 0xFF keeps all four 64-bit elements of the chosen half, so nothing is zeroed.
    return _mm512_maskz_extracti64x4_epi64(0xFF, v, 0);
}

HUEWARP_KERNEL(HUEWARP_AVX512) __m256i HighHalf512(__m512i v) {
    return _mm512_maskz_extracti64x4_epi64(0xFF, v, 1);
}

// Out-of-range lanes are left out with a lane mask instead of padded distances. They keep
// NoCandidate and index 0, so they never reach the minimum.
HUEWARP_KERNEL(HUEWARP_AVX512) void SearchAvx512(ColourEngine& engine, int lastIndex) {
    const int count = Candidates(lastIndex);
    const __m512i red = _mm512_set1_epi16(engine.AverageRed);
    const __m512i green = _mm512_set1_epi16(engine.AverageGreen);
    const __m512i blue = _mm512_set1_epi16(engine.AverageBlue);
    __m512i index = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                     16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    __m512i bestDistance = _mm512_set1_epi16(NoCandidate);
    __m512i bestIndex = _mm512_setzero_si512();
    for (int base = 0; base < count; base += 32) {
        const __m512i distance = _mm512_add_epi16(
            _mm512_add_epi16(Square512(LoadWide512(engine.Red.data() + base), red),
                             Square512(LoadWide512(engine.Green.data() + base), green)),
            Square512(LoadWide512(engine.Blue.data() + base), blue));
        // Example: count 40. At base 0, `inside` is 40 and every lane counts. At base 32, `inside`
        // is 8 and the mask is 0xFF. The `>= 32` case avoids shifting a 32-bit value by 32, which
        // is undefined.
        const int inside = count - base;
        const __mmask32 lanes = inside >= 32 ? ~0u : (1u << inside) - 1;
        // Less-or-equal, so an equal later distance replaces the earlier one, matching the
        // narrower searches' tie rule. Only lanes inside the mask can be set.
        const __mmask32 nearer = _mm512_mask_cmple_epi16_mask(lanes, distance, bestDistance);
        bestDistance = _mm512_mask_mov_epi16(bestDistance, nearer, distance);
        bestIndex = _mm512_mask_mov_epi16(bestIndex, nearer, index);
        index = _mm512_add_epi16(index, _mm512_set1_epi16(32));
    }
    // The halves are merged with an unsigned min, which is exact since every stored distance is at
    // most 0x7FFF.
    const __m256i distances =
        _mm256_min_epu16(LowHalf512(bestDistance), HighHalf512(bestDistance));
    const int best = MinLane256(distances);
    const __mmask32 atBest =
        _mm512_cmpeq_epi16_mask(bestDistance, _mm512_set1_epi16(static_cast<short>(best)));
    const __m512i indices = _mm512_maskz_mov_epi16(atBest, bestIndex);
    // The indices at the minimum are reduced from 512 to 256 bits by an unsigned max, then to one
    // value by MaxLane256.
    engine.FoundIndex = MaxLane256(_mm256_max_epu16(LowHalf512(indices), HighHalf512(indices)));
    engine.BestDistance = static_cast<std::uint16_t>(best);
}

// ---- The span loops, one per instruction set, each with its search inlined ----

#define HUEWARP_SPAN(name, isa, search)                                                          \
    struct name##Search {                                                                    \
        __attribute__((target(isa))) void operator()(ColourEngine& engine,                   \
                                                                    int lastIndex) const {   \
            search(engine, lastIndex);                                                       \
        }                                                                                    \
    };                                                                                       \
    __attribute__((target(isa), flatten)) int name##Span(                                    \
        ColourEngine& engine, int lastIndex, int cutoff, int matrix, const std::uint8_t* window, \
        std::uint8_t* dest, int width, host::Machine* screen) {                              \
        if (matrix == 9) {                                                                   \
            return SpanLoop<9>(engine, lastIndex, cutoff, window, dest, width, screen,       \
                               name##Search{});                                              \
        }                                                                                    \
        return SpanLoop<4>(engine, lastIndex, cutoff, window, dest, width, screen,           \
                           name##Search{});                                                  \
    }                                                                                        \
    __attribute__((target(isa))) void name##Nearest(ColourEngine& engine, int lastIndex) {   \
        search(engine, lastIndex);                                                           \
    }

// Each line yields a search functor, a span function and a bare search, all for one instruction
// set. `flatten` asks that every call inside the span function be inlined, so SpanLoop and the
// search run as that set's code; the matrix test picks the 3×3 loop for 9 and the 2×2 loop
// otherwise.
HUEWARP_SPAN(Sse2, "sse2", SearchSse2)
HUEWARP_SPAN(Avx2, "avx2", SearchAvx2)
HUEWARP_SPAN(Avx512, HUEWARP_AVX512, SearchAvx512)

}  // namespace

// The returned function executes instructions of the named set, which the processor running it
// must support. Scalar falls through to null, which means there is no vector build.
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

// Gives the search alone, without the span loop around it. Scalar again yields null.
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

// On non-x86 builds both lookups return null for every kind.
SpanFunction VectorSpan(SearchKind) { return nullptr; }
SearchFunction VectorSearch(SearchKind) { return nullptr; }

#endif

}  // namespace colourgen::detail
