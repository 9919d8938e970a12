/*
 * Holds the palette, column table and nearest-colour cache of a ColourEngine, and picks how its
 * searches and spans run. Palette and column loads mask or clamp their input, and the palette load
 * and AddColour both drop the cached nearest answers. NearestColour and ProcessSpan use the best
 * search kind that has a kernel and processor support; that kind is chosen once. The Using forms
 * take a kind, clamp lastIndex to 0..255 and fall back to the scalar code when the kind is
 * unavailable.
 */
#include "engine/colour_engine.h"

#include <algorithm>
#include <cstdlib>

#include "engine/colour_engine_detail.h"

// The header is written for C; GCC takes its _Bool in C++ as well, Clang does not.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define HUEWARP_GLIBC_CPU_FEATURES 1
#endif

namespace engine {

using detail::EngineState;
using detail::StateOf;

void ColourEngine::LoadPaletteTables(std::span<const std::uint8_t, 768> palette) {
    for (int i = 0; i < 256; ++i) {
        // Each component keeps its low six bits, so 70 is stored as 6. Squares holds i * i, at
        // most 65025, which fits 16 bits.
        state_.Red[i] = palette[3 * i] & 63;
        state_.Green[i] = palette[3 * i + 1] & 63;
        state_.Blue[i] = palette[3 * i + 2] & 63;
        state_.Squares[i] = static_cast<std::uint16_t>(i * i);
    }
    // Cached answers were found against the old palette, so they are dropped.
    ForgetNearest();
}

void ColourEngine::ForgetNearest() {
    detail::ForgetNearest(state_);
}

void ColourEngine::ForgetAnswers() {
    detail::ForgetAnswers(state_);
}

void ColourEngine::StorePaletteTables(std::span<std::uint8_t, 768> palette) const {
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = state_.Red[i];
        palette[3 * i + 1] = state_.Green[i];
        palette[3 * i + 2] = state_.Blue[i];
    }
}

void ColourEngine::LoadColumnTable(std::span<const std::int16_t, ColumnTableSize> table,
                                   int pictureWidth) {
    for (int x = 0; x < ColumnTableSize; ++x) {
        // Columns are clamped into one slot: -5 becomes 0, and anything past the slot becomes its
        // last byte. The width is held to 1 .. LineSlotBytes.
        state_.Columns[x] = std::clamp<std::int16_t>(table[x], 0, LineSlotBytes - 1);
    }
    state_.PictureWidth = std::clamp(pictureWidth, 1, LineSlotBytes);
}

void ColourEngine::AddColour(int index) {
    // The index wraps to 0..255, so 256 stores at 0. Cached answers and regions are then dropped,
    // since they were found before this colour.
    detail::StoreAverage(state_, index & 255);
    ForgetNearest();
}

Rgb ColourEngine::Colour(int index) const {
    // The index wraps as a byte: 257 reads colour 1 and -1 reads colour 255.
    const auto i = static_cast<std::uint8_t>(index);
    return {state_.Red[i], state_.Green[i], state_.Blue[i]};
}

void ColourEngine::SetAverage(Rgb average) {
    // Six bits, as every average the engine makes has.
    detail::SetAverage(state_, {static_cast<std::uint8_t>(average.Red & 63),
                                static_cast<std::uint8_t>(average.Green & 63),
                                static_cast<std::uint8_t>(average.Blue & 63)});
}

void BlockAverage(ColourEngine& engine, const std::uint8_t* window, int column, BlockSize block) {
    EngineState& state = StateOf(engine);
    const auto colour = [&state](std::uint8_t v) { return detail::PackColour(state, v); };
    const int lastColumn = state.PictureWidth - 1;
    // Any BlockSize other than ThreeByThree is averaged as TwoByTwo.
    detail::SetAverage(
        state,
        block == BlockSize::ThreeByThree
            ? detail::AverageBlock<BlockSize::ThreeByThree>(window, column, lastColumn, colour)
            : detail::AverageBlock<BlockSize::TwoByTwo>(window, column, lastColumn, colour));
}

void NearestColourScalar(ColourEngine& engine, int lastIndex) {
    // lastIndex 0 is searched as 1 and anything above 255 as 255. The search opens with distance
    // 65535 and index 0.
    detail::NearestInRange(StateOf(engine), 0, std::clamp(lastIndex, 1, 255), 65535, 0);
}

namespace detail {

void ForgetNearest(EngineState& engine) {
    ForgetAnswers(engine);
    ForgetRegions(engine.Regions);
}

void ForgetAnswers(EngineState& engine) {
    NearestCache& cache = engine.Cache;
    cache.Reach = 0;
    // Generation 0 is never live: on wrap, every entry is zeroed and counting restarts at 1, so
    // zeroed entries match no current generation.
    if (++cache.Generation == 0) {
        // Answers of the generation that comes round again must not be taken for new ones.
        cache.Entries.fill(0);
        cache.Generation = 1;
    }
}

void NearestInRange(EngineState& engine, int first, int candidates, unsigned best, int found) {
    SearchRange(engine, {engine.AverageRed, engine.AverageGreen, engine.AverageBlue}, first,
                candidates, best, found);
    // Whatever best and found hold after SearchRange is stored, with the distance cut to 16 bits.
    engine.BestDistance = static_cast<std::uint16_t>(best);
    engine.FoundIndex = found;
}

}  // namespace detail

namespace {

// The C library's record of the processor, made when the program was loaded: asking the
// processor itself (CPUID) at start-up costs a tenth of a millisecond in a virtual machine.
bool CpuHas(SearchKind kind) {
#if HUEWARP_GLIBC_CPU_FEATURES
    switch (kind) {
        case SearchKind::Scalar:
            return true;
        case SearchKind::Sse2:
            return CPU_FEATURE_ACTIVE(SSE2);
        case SearchKind::Avx2:
            return CPU_FEATURE_ACTIVE(AVX2);
        case SearchKind::Avx512:
            // The 512-bit kernels need both the foundation and the byte-and-word extensions.
            return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
    }
    return false;
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    switch (kind) {
        case SearchKind::Scalar:
            return true;
        case SearchKind::Sse2:
            return __builtin_cpu_supports("sse2");
        case SearchKind::Avx2:
            return __builtin_cpu_supports("avx2");
        case SearchKind::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    // Off x86, only the scalar code is reported.
    return kind == SearchKind::Scalar;
#endif
}

// The policy handed to DirectSpanLoop. InRegion always reports false, so there is no region
// shortcut, and Added has nothing to keep up to date.
struct ScalarSearch {
    void Nearest(EngineState& engine, int lastIndex) {
        detail::NearestInRange(engine, 0, std::clamp(lastIndex, 1, 255), 65535, 0);
    }
    bool InRegion(EngineState&, detail::Average, int, int&, unsigned&) { return false; }
    void Added(const EngineState&, int) {}
};

int ProcessSpanScalar(EngineState& engine, int lastIndex, int cutoff, BlockSize block,
                      const std::uint8_t* window, std::uint8_t* dest, int width,
                      const ColourAdded& added) {
    ScalarSearch search;
    if (block == BlockSize::ThreeByThree) {
        return detail::DirectSpanLoop<BlockSize::ThreeByThree>(engine, lastIndex, cutoff, window,
                                                               dest, width, added, search);
    }
    return detail::DirectSpanLoop<BlockSize::TwoByTwo>(engine, lastIndex, cutoff, window, dest,
                                                       width, added, search);
}

}  // namespace

bool SearchKindAvailable(SearchKind kind) {
    // A vector kind needs both a kernel in the program and processor support. Scalar is available
    // everywhere, since CpuHas accepts it in each branch.
    if (kind != SearchKind::Scalar && detail::VectorSearch(kind) == nullptr) return false;
    return CpuHas(kind);
}

SearchKind ActiveSearchKind() {
    // The choice is made once, on the first call, trying Avx512, Avx2 and Sse2 in that order.
    static const SearchKind active = [] {
        for (SearchKind kind : {SearchKind::Avx512, SearchKind::Avx2, SearchKind::Sse2}) {
            if (SearchKindAvailable(kind)) return kind;
        }
        return SearchKind::Scalar;
    }();
    return active;
}

const char* SearchKindName(SearchKind kind) {
    switch (kind) {
        case SearchKind::Scalar:
            return "scalar";
        case SearchKind::Sse2:
            return "sse2";
        case SearchKind::Avx2:
            return "avx2";
        case SearchKind::Avx512:
            return "avx512";
    }
    // Values outside the enumeration are named "?".
    return "?";
}

void NearestColourUsing(SearchKind kind, ColourEngine& engine, int lastIndex) {
    lastIndex = std::clamp(lastIndex, 0, 255);
    // An unavailable kind silently runs the scalar search instead, which then raises lastIndex 0
    // to 1.
    if (kind != SearchKind::Scalar && SearchKindAvailable(kind)) {
        detail::VectorSearch(kind)(StateOf(engine), lastIndex);
    } else {
        NearestColourScalar(engine, lastIndex);
    }
}

void NearestColour(ColourEngine& engine, int lastIndex) {
    NearestColourUsing(ActiveSearchKind(), engine, lastIndex);
}

int ProcessSpanUsing(SearchKind kind, ColourEngine& engine, int lastIndex, int cutoff,
                     BlockSize block, const std::uint8_t* window, std::uint8_t* dest, int width,
                     const ColourAdded& added) {
    // Out-of-range arguments would index past the tables; bring them into range once here.
    lastIndex = std::clamp(lastIndex, 0, 255);
    width = std::min(width, ColumnTableSize);
    // A zero or negative width writes nothing and returns lastIndex unchanged.
    if (width <= 0) return lastIndex;
    if (kind != SearchKind::Scalar && SearchKindAvailable(kind)) {
        return detail::VectorSpan(kind)(StateOf(engine), lastIndex, cutoff, block, window, dest,
                                        width, added);
    }
    return ProcessSpanScalar(StateOf(engine), lastIndex, cutoff, block, window, dest, width, added);
}

int ProcessSpan(ColourEngine& engine, int lastIndex, int cutoff, BlockSize block,
                const std::uint8_t* window, std::uint8_t* dest, int width,
                const ColourAdded& added) {
    return ProcessSpanUsing(ActiveSearchKind(), engine, lastIndex, cutoff, block, window, dest,
                            width, added);
}

int ProcessLine(ColourEngine& engine, int lastIndex, int cutoff, BlockSize block,
                const std::uint8_t* window, std::uint8_t* dest, int row, const ColourAdded& added) {
    // Row r starts r * 320 bytes into dest, so row 5 starts at byte 1600; the span is a whole
    // 320-pixel row.
    return ProcessSpan(engine, lastIndex, cutoff, block, window, dest + row * 320, 320, added);
}

}  // namespace engine
