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

void LoadPaletteTables(ColourEngine& engine, std::span<const std::uint8_t, 768> palette) {
    for (int i = 0; i < 256; ++i) {
        engine.Red[i] = palette[3 * i] & 63;
        engine.Green[i] = palette[3 * i + 1] & 63;
        engine.Blue[i] = palette[3 * i + 2] & 63;
        engine.Squares[i] = static_cast<std::uint16_t>(i * i);
    }
    ForgetNearest(engine);
}

void ForgetNearest(ColourEngine& engine) {
    ForgetAnswers(engine);
    ForgetRegions(engine.Regions);
}

void ForgetAnswers(ColourEngine& engine) {
    NearestCache& cache = engine.Cache;
    cache.Reach = 0;
    if (++cache.Generation == 0) {
        // Answers of the generation that comes round again must not be taken for new ones.
        cache.Entries.fill(0);
        cache.Generation = 1;
    }
}

void StorePaletteTables(const ColourEngine& engine, std::span<std::uint8_t, 768> palette) {
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = engine.Red[i];
        palette[3 * i + 1] = engine.Green[i];
        palette[3 * i + 2] = engine.Blue[i];
    }
}

void LoadColumnTable(ColourEngine& engine, std::span<const std::int16_t, ColumnTableSize> table,
                     int pictureWidth) {
    for (int x = 0; x < ColumnTableSize; ++x) {
        engine.Columns[x] = std::clamp<std::int16_t>(table[x], 0, LineSlotBytes - 1);
    }
    engine.PictureWidth = std::clamp(pictureWidth, 1, LineSlotBytes);
}

void BlockAverage(ColourEngine& engine, const std::uint8_t* window, int column, int matrix) {
    const auto colour = [&engine](std::uint8_t v) { return detail::PackColour(engine, v); };
    const int lastColumn = engine.PictureWidth - 1;
    detail::SetAverage(engine, matrix == 9
                                   ? detail::AverageBlock<9>(window, column, lastColumn, colour)
                                   : detail::AverageBlock<4>(window, column, lastColumn, colour));
}

void NearestColourScalar(ColourEngine& engine, int lastIndex) {
    detail::NearestInRange(engine, 0, std::clamp(lastIndex, 1, 255), 65535, 0);
}

namespace detail {

void NearestInRange(ColourEngine& engine, int first, int candidates, unsigned best, int found) {
    SearchRange(engine, {engine.AverageRed, engine.AverageGreen, engine.AverageBlue}, first,
                candidates, best, found);
    engine.BestDistance = static_cast<std::uint16_t>(best);
    engine.FoundIndex = found;
}

}  // namespace detail

void AddColour(ColourEngine& engine, int index) {
    detail::StoreAverage(engine, index);
    ForgetNearest(engine);
}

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
    return kind == SearchKind::Scalar;
#endif
}

struct ScalarSearch {
    void Nearest(ColourEngine& engine, int lastIndex) { NearestColourScalar(engine, lastIndex); }
    bool InRegion(ColourEngine&, detail::Average, int, int&, unsigned&) { return false; }
    void Added(const ColourEngine&, int) {}
};

int ProcessSpanScalar(ColourEngine& engine, int lastIndex, int cutoff, int matrix,
                      const std::uint8_t* window, std::uint8_t* dest, int width,
                      const ColourAdded& added) {
    ScalarSearch search;
    if (matrix == 9) {
        return detail::DirectSpanLoop<9>(engine, lastIndex, cutoff, window, dest, width, added,
                                         search);
    }
    return detail::DirectSpanLoop<4>(engine, lastIndex, cutoff, window, dest, width, added, search);
}

}  // namespace

bool SearchKindAvailable(SearchKind kind) {
    if (kind != SearchKind::Scalar && detail::VectorSearch(kind) == nullptr) return false;
    return CpuHas(kind);
}

SearchKind ActiveSearchKind() {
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
    return "?";
}

void NearestColourUsing(SearchKind kind, ColourEngine& engine, int lastIndex) {
    lastIndex = std::clamp(lastIndex, 0, 255);
    if (kind != SearchKind::Scalar && SearchKindAvailable(kind)) {
        detail::VectorSearch(kind)(engine, lastIndex);
    } else {
        NearestColourScalar(engine, lastIndex);
    }
}

void NearestColour(ColourEngine& engine, int lastIndex) {
    NearestColourUsing(ActiveSearchKind(), engine, lastIndex);
}

int ProcessSpanUsing(SearchKind kind, ColourEngine& engine, int lastIndex, int cutoff, int matrix,
                     const std::uint8_t* window, std::uint8_t* dest, int width,
                     const ColourAdded& added) {
    // Out-of-range arguments would index past the tables; bring them into range once here.
    lastIndex = std::clamp(lastIndex, 0, 255);
    width = std::min(width, ColumnTableSize);
    if (width <= 0) return lastIndex;
    if (kind != SearchKind::Scalar && SearchKindAvailable(kind)) {
        return detail::VectorSpan(kind)(engine, lastIndex, cutoff, matrix, window, dest, width,
                                        added);
    }
    return ProcessSpanScalar(engine, lastIndex, cutoff, matrix, window, dest, width, added);
}

int ProcessSpan(ColourEngine& engine, int lastIndex, int cutoff, int matrix,
                const std::uint8_t* window, std::uint8_t* dest, int width,
                const ColourAdded& added) {
    return ProcessSpanUsing(ActiveSearchKind(), engine, lastIndex, cutoff, matrix, window, dest,
                            width, added);
}

int ProcessLine(ColourEngine& engine, int lastIndex, int cutoff, int matrix,
                const std::uint8_t* window, std::uint8_t* dest, int row, const ColourAdded& added) {
    return ProcessSpan(engine, lastIndex, cutoff, matrix, window, dest + row * 320, 320, added);
}

}  // namespace engine
