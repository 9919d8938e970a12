// The colour engine's cost per output pixel. engine_worst is the case that bounds a run: a
// noisy 16-colour source, 3x3 blocks and a full palette, so every pixel is compared with all
// 255 candidates and none is ever skipped by an early match; no answer is remembered from one
// iteration to the next. The palette's region lists depend on the palette alone and stay, as
// they do over a picture once its palette is full; engine_worst_new_palette makes them again
// in every iteration, the cost of a palette seen for the first time.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/colour_engine.h"

namespace {

using engine::SearchKind;

constexpr int RowPixels = 800;

struct Scene {
    engine::ColourEngine engine;
    std::vector<std::uint8_t> window = std::vector<std::uint8_t>(engine::LineWindowBytes, 0);
    std::array<std::uint8_t, RowPixels> dest{};
};

// A 640-column source spread over 800 output pixels, random palette and random pixels.
Scene MakeScene() {
    Scene scene;
    std::mt19937 random(2024);
    std::array<std::uint8_t, 768> palette{};
    for (std::uint8_t& c : palette) c = static_cast<std::uint8_t>(random() % 64);
    scene.engine.LoadPaletteTables(palette);
    std::array<std::int16_t, engine::ColumnTableSize> columns{};
    for (int x = 0; x < RowPixels; ++x) columns[x] = static_cast<std::int16_t>(x * 637 / 799);
    scene.engine.LoadColumnTable(columns, 640);
    for (int slot = 0; slot < 3; ++slot) {
        for (int x = 0; x < 640; ++x) {
            scene.window[slot * engine::LineSlotStride + x] =
                static_cast<std::uint8_t>(random() % 16);
        }
    }
    return scene;
}

// Seconds per pixel, shown with its prefix (e.g. "16.6ns"), from CPU time.
void ReportPerPixel(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * RowPixels);
    state.counters["per_pixel"] = benchmark::Counter(
        RowPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Which of the engine's memories every iteration starts without.
enum class Cold { Answers, AnswersAndRegions };

void SpanBench(benchmark::State& state, SearchKind kind, engine::BlockSize block, Cold cold) {
    Scene scene = MakeScene();
    for (auto _ : state) {
        // Every iteration starts cold: no answer remembered from the one before. Forgetting is
        // a counter's step (the table is cleared only when the counter wraps), so it is timed
        // with the span: pausing the clock around it would cost more than it, about 0.5 ns a
        // pixel here, and be counted as the engine's.
        if (cold == Cold::Answers) {
            scene.engine.ForgetAnswers();
        } else {
            scene.engine.ForgetNearest();
        }
        const int last = engine::ProcessSpanUsing(
            kind, scene.engine, 255, 1, block, scene.window.data(), scene.dest.data(), RowPixels);
        benchmark::DoNotOptimize(last);
        benchmark::DoNotOptimize(scene.dest.data());
        benchmark::ClobberMemory();
    }
    ReportPerPixel(state);
}

void engine_worst(benchmark::State& state) {
    SpanBench(state, engine::ActiveSearchKind(), engine::BlockSize::ThreeByThree, Cold::Answers);
}
BENCHMARK(engine_worst);

void engine_worst_2x2(benchmark::State& state) {
    SpanBench(state, engine::ActiveSearchKind(), engine::BlockSize::TwoByTwo, Cold::Answers);
}
BENCHMARK(engine_worst_2x2);

void engine_worst_new_palette(benchmark::State& state) {
    SpanBench(state, engine::ActiveSearchKind(), engine::BlockSize::ThreeByThree,
              Cold::AnswersAndRegions);
}
BENCHMARK(engine_worst_new_palette);

void RegisterPerKind() {
    for (SearchKind kind :
         {SearchKind::Scalar, SearchKind::Sse2, SearchKind::Avx2, SearchKind::Avx512}) {
        if (!engine::SearchKindAvailable(kind)) continue;
        const std::string name = engine::SearchKindName(kind);
        benchmark::RegisterBenchmark(("engine_worst/" + name).c_str(), SpanBench, kind,
                                     engine::BlockSize::ThreeByThree, Cold::Answers);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterPerKind();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("search", engine::SearchKindName(engine::ActiveSearchKind()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
