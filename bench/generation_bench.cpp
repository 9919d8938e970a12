// A full 320x200 generation from a 640x480 capture without the 256-colour screen (cutoff 40,
// 2x2 blocks): the engine alone on rows already in memory, and the four passes as the program
// runs them (a seek and three row reads per output row, the progress line after each row).
// Then the 800x600 secondary rendering that follows such a run.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/colour_engine.h"
#include "formats/renderings.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/generation_pass.h"
#include "steps/secondary.h"
#include "ui/session.h"

namespace {

constexpr int SourceWidth = 640, SourceHeight = 480, Cutoff = 40;
constexpr engine::BlockSize Block = engine::BlockSize::TwoByTwo;
constexpr int OutputPixels = 320 * 200;
constexpr int Passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// A dithered picture of smooth shapes in 16 colours, the kind of capture the program is fed.
std::vector<std::uint8_t> MakeCapture() {
    static constexpr int Bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<std::uint8_t> raster(SourceWidth * SourceHeight);
    for (int y = 0; y < SourceHeight; ++y) {
        for (int x = 0; x < SourceWidth; ++x) {
            const int shade = (x * x / 7 + y * y * 3 / 11 + x * y / 5) / 64;
            raster[y * SourceWidth + x] =
                static_cast<std::uint8_t>((shade + Bayer[y & 3][x & 3] / 4) % 16);
        }
    }
    return raster;
}

// The 16 colours of a standard EGA palette in 6-bit components.
std::array<std::uint8_t, 768> SourcePalette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 16; ++i) {
        const host::Rgb6 c = host::StandardColour(i);
        p[3 * i] = c.R;
        p[3 * i + 1] = c.G;
        p[3 * i + 2] = c.B;
    }
    return p;
}

void SetCounters(benchmark::State& state, int lastIndex) {
    state.counters["time_per_pixel"] = benchmark::Counter(
        OutputPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["colours"] = lastIndex;
}

// The engine on windows read beforehand: only averaging, matching and palette growth.
void BM_EngineFourPasses(benchmark::State& state) {
    const auto raster = MakeCapture();
    const auto palette = SourcePalette();
    auto engine = std::make_unique<engine::ColourEngine>();
    std::array<std::int16_t, engine::ColumnTableSize> columns{};
    for (int x = 0; x < 320; ++x) columns[x] = static_cast<std::int16_t>(SourceWidth * x / 320);
    // The three-row window of every output row (rows from 1, as the passes choose them).
    std::vector<std::uint8_t> windows(200 * engine::LineWindowBytes, 0);
    for (int y = 0; y < 200; ++y) {
        int n = static_cast<int>(std::nearbyint(SourceHeight * y / 200.0));
        if (n < 1) n = 1;
        for (int slot = 0; slot < 3 && n - 1 + slot < SourceHeight; ++slot) {
            std::copy_n(
                raster.data() + (n - 1 + slot) * SourceWidth, SourceWidth,
                windows.data() + y * engine::LineWindowBytes + slot * engine::LineSlotStride);
        }
    }
    std::vector<std::uint8_t> picture(OutputPixels);
    int lastIndex = 0;
    for (auto _ : state) {
        engine->LoadPaletteTables(palette);
        engine->LoadColumnTable(columns, SourceWidth);
        lastIndex = 15;
        for (const auto& pass : Passes) {
            for (int y = pass[0]; y < 200; y += pass[1]) {
                lastIndex = engine::ProcessLine(*engine, lastIndex, Cutoff, Block,
                                                windows.data() + y * engine::LineWindowBytes,
                                                picture.data(), y);
            }
        }
        benchmark::DoNotOptimize(picture.data());
    }
    SetCounters(state, lastIndex);
    state.SetLabel(engine::SearchKindName(engine::ActiveSearchKind()));
}
BENCHMARK(BM_EngineFourPasses)->Unit(benchmark::kMillisecond);

// The program's passes on a capture file, without the 256-colour mode (output to ImageBuffer,
// the progress line printed after each row).
void BM_GenerationPassesFromFile(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("huewarp-generation-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "XGA480SC.001").string();
    {
        const auto raster = MakeCapture();
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr) {
            state.SkipWithError("cannot write the capture");
            return;
        }
        std::fwrite(raster.data(), 1, raster.size(), out);
        std::fclose(out);
    }
    auto backend = std::make_unique<host::HeadlessBackend>(host::Adapter::Colour);
    auto machine = std::make_unique<host::Machine>(*backend);
    auto files = std::make_unique<host::DosFiles>();
    auto session = std::make_unique<ui::Session>(*machine, *files);
    ui::Session& s = *session;
    auto colourRun = std::make_unique<steps::ColourRun>();
    steps::ColourRun& c = *colourRun;
    s.Display.NoVga = true;
    s.Source.ImageWidth = s.Source.RowLength = SourceWidth;
    s.Source.ImageHeight = s.Source.RowCount = SourceHeight;
    s.Run.MatchCutoff = Cutoff;
    s.Run.Matrix = Block;
    const auto palette = SourcePalette();
    for (int x = 0; x < 320; ++x)
        c.ColumnTable[x] = static_cast<std::int16_t>(SourceWidth * x / 320);
    const int opened = s.Files.OpenOrRaiseByDosCode(file, host::OpenMode::Read);
    s.Run.SourceHandle = opened;
    for (auto _ : state) {
        c.Engine.LoadPaletteTables(palette);
        c.Engine.LoadColumnTable(c.ColumnTable, SourceWidth);
        steps::ClearLineWindow(s.Buffers);
        s.Run.LastIndex = 15;
        s.Run.LinesDone = 0;
        for (const auto& pass : Passes)
            steps::GenerationPass(s.Machine, s.Files, s.Display, s.Source, s.Run, s.Buffers, c,
                                  pass[0], pass[1]);
        benchmark::DoNotOptimize(s.Buffers.ImageBuffer.data());
    }
    s.Files.Close(opened);
    std::filesystem::remove_all(dir);
    SetCounters(state, s.Run.LastIndex);
}
BENCHMARK(BM_GenerationPassesFromFile)->Unit(benchmark::kMillisecond);

// The source of the secondary rendering: SPHERES.GIF of huewarp-samples when HUEWARP_SAMPLES
// names their folder (bench/compare does), else the dithered capture above.
struct Source {
    std::vector<std::uint8_t> raster;
    std::array<std::uint8_t, 768> palette{};
    int colours = 16;
};

Source LoadSource() {
    Source source{MakeCapture(), SourcePalette(), 16};
    const char* samples = std::getenv("HUEWARP_SAMPLES");
    if (samples == nullptr) return source;
    const std::string path = (std::filesystem::path(samples) / "SPHERES.GIF").string();
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return source;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SColorMap != nullptr &&
        gif->SavedImages[0].ImageDesc.Width == SourceWidth &&
        gif->SavedImages[0].ImageDesc.Height == SourceHeight) {
        const SavedImage& image = gif->SavedImages[0];
        source.raster.assign(image.RasterBits, image.RasterBits + SourceWidth * SourceHeight);
        source.palette.fill(0);
        source.colours = gif->SColorMap->ColorCount;
        for (int i = 0; i < source.colours; ++i) {
            const GifColorType c = gif->SColorMap->Colors[i];
            source.palette[3 * i] = static_cast<std::uint8_t>(c.Red / 4);
            source.palette[3 * i + 1] = static_cast<std::uint8_t>(c.Green / 4);
            source.palette[3 * i + 2] = static_cast<std::uint8_t>(c.Blue / 4);
        }
    }
    DGifCloseFile(gif, &error);
    return source;
}

// Rendering [F] 800x600 after a 320x200 run at cutoff 40 with 2x2 blocks, as the end-to-end
// job does; each iteration first repeats that run (not timed), so every rendering starts from
// the state the program would be in.
void BM_Secondary800x600(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("huewarp-secondary-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const Source source = LoadSource();
    const std::string file = (dir / "TEMP.RAW").string();
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr) {
            state.SkipWithError("cannot write the source raster");
            return;
        }
        std::fwrite(source.raster.data(), 1, source.raster.size(), out);
        std::fclose(out);
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // the renderings are written to the current folder
    auto backend = std::make_unique<host::HeadlessBackend>(host::Adapter::Colour);
    auto machine = std::make_unique<host::Machine>(*backend);
    machine->SetPacing(false);
    auto files = std::make_unique<host::DosFiles>();
    auto session = std::make_unique<ui::Session>(*machine, *files);
    ui::Session& s = *session;
    auto colourRun = std::make_unique<steps::ColourRun>();
    steps::ColourRun& c = *colourRun;
    s.Display.NoVga = true;
    s.Source.Path = file;
    s.Source.ImageWidth = s.Source.RowLength = SourceWidth;
    s.Source.ImageHeight = s.Source.RowCount = SourceHeight;
    s.Run.MatchCutoff = Cutoff;
    s.Run.Matrix = Block;
    s.Run.TypeLabel = "Type:2x2 ";
    for (auto _ : state) {
        state.PauseTiming();
        for (int x = 0; x < 320; ++x)
            c.ColumnTable[x] = static_cast<std::int16_t>(SourceWidth * x / 320);
        c.Engine.LoadPaletteTables(source.palette);
        c.Engine.LoadColumnTable(c.ColumnTable, SourceWidth);
        steps::ClearLineWindow(s.Buffers);
        const int opened = s.Files.OpenOrRaiseByDosCode(file, host::OpenMode::Read);
        s.Run.SourceHandle = opened;
        s.Run.LastIndex = source.colours - 1;
        s.Run.LinesDone = 0;
        for (const auto& pass : Passes)
            steps::GenerationPass(s.Machine, s.Files, s.Display, s.Source, s.Run, s.Buffers, c,
                                  pass[0], pass[1]);
        s.Files.Close(opened);
        state.ResumeTiming();
        if (!steps::SecondaryRun(s.Machine, s.Files, s.Display, s.Source, s.Run, s.Buffers,
                                 s.Report, c, *formats::RenderingFor('F'))) {
            state.SkipWithError("the rendering was aborted");
            break;
        }
    }
    state.counters["colours"] = s.Run.LastIndex;
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Secondary800x600)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
