// The LZW decoder against giflib's DGifSlurp on the same 2048 x 2048 16-colour GIF file. Ours
// reads the file in 61,440-byte blocks and writes every row to a raster file; giflib keeps the
// picture in memory. The run ends with the ratio of the two throughputs.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/dos_files.h"
#include "lzw/lzw_decoder.h"
#include "steps/gif_reader.h"

namespace {

constexpr int Size = 2048;
constexpr int Colours = 16;

// Bands of long runs, stripes and one pixel in eight of noise: roughly what a 16-colour
// drawing with some dithering compresses like.
std::vector<std::uint8_t> Picture() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Size) * Size);
    std::uint32_t noise = 12345;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            noise = noise * 1664525u + 1013904223u;
            int v;
            if ((y / 64) % 3 == 0) {
                v = (x / 40 + y / 64) % Colours;
            } else {
                v = (x / (2 + y % 7) + y / 5) % Colours;
                if ((noise >> 29) == 0) v = static_cast<int>(noise >> 12) % Colours;
            }
            pixels[static_cast<std::size_t>(y) * Size + x] = static_cast<std::uint8_t>(v);
        }
    }
    return pixels;
}

struct BenchFiles {
    std::filesystem::path dir;
    std::string gifPath, rawPath;
    std::vector<std::uint8_t> pixels = Picture();
    std::size_t dataOffset = 0;
    int codeSize = 0;

    BenchFiles() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "huewarp-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        gifPath = (dir / "bench.gif").string();
        rawPath = (dir / "TEMP.RAW").string();

        int error = 0;
        GifFileType* gif = EGifOpenFileName(gifPath.c_str(), false, &error);
        if (gif == nullptr) throw std::runtime_error("EGifOpenFileName failed");
        EGifSetGifVersion(gif, false);
        std::vector<GifColorType> colours(Colours);
        for (int i = 0; i < Colours; ++i)
            colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(i * 16),
                                                    static_cast<GifByteType>(255 - i * 16),
                                                    static_cast<GifByteType>(i * 8)};
        ColorMapObject* map = GifMakeMapObject(Colours, colours.data());
        bool ok = EGifPutScreenDesc(gif, Size, Size, 4, 0, map) == GIF_OK &&
                  EGifPutImageDesc(gif, 0, 0, Size, Size, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < Size; ++y)
            ok = EGifPutLine(gif, pixels.data() + static_cast<std::size_t>(y) * Size, Size) ==
                 GIF_OK;
        ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
        GifFreeMapObject(map);
        if (!ok) throw std::runtime_error("writing the benchmark GIF failed");

        // The image data starts after the screen descriptor, the table, the image descriptor
        // and the code size byte.
        std::ifstream in(gifPath, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        dataOffset = 13 + 3 * Colours + 10 + 1;
        if (bytes.at(13 + 3 * Colours) != ',') throw std::runtime_error("unexpected GIF layout");
        codeSize = bytes.at(dataOffset - 1);
        // Pre-sized row by row, as the import does it.
        host::DosFiles files;
        const int raw = files.CreateWithDosCode(rawPath).Handle;
        const std::vector<std::uint8_t> zeros(Size, 0);
        for (int y = 0; y < Size; ++y) files.Write(raw, zeros.data(), zeros.size());
        files.Close(raw);
    }
    ~BenchFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void DecodeOnce(host::DosFiles& files, lzw::LzwDecoder& decoder,
                std::vector<std::uint8_t>& buffer) {
    const BenchFiles& bench = Files();
    const int in = files.OpenReadOrRaiseByErrno(bench.gifPath);
    // The import pre-sizes TEMP.RAW and the decoder writes over it in place.
    const int out = files.OpenWithDosCode(bench.rawPath).Handle;
    files.Seek(in, bench.dataOffset);
    steps::GifFileSource source(files, in, buffer);
    steps::RasterFileSink sink(files, out);
    lzw::DecodeImage(decoder, source, sink, bench.codeSize, Size, Size, false);
    files.Close(in);
    files.Close(out);
}

void BM_HuewarpDecoder(benchmark::State& state) {
    host::DosFiles files;
    auto decoder = std::make_unique<lzw::LzwDecoder>();
    std::vector<std::uint8_t> buffer(64010);
    DecodeOnce(files, *decoder, buffer);
    std::ifstream raw(Files().rawPath, std::ios::binary);
    if (std::vector<std::uint8_t>{std::istreambuf_iterator<char>(raw), {}} != Files().pixels) {
        state.SkipWithError("decoded raster differs from the picture");
        return;
    }
    for (auto _ : state) DecodeOnce(files, *decoder, buffer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Size) * Size);
}

void BM_GiflibSlurp(benchmark::State& state) {
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(Files().gifPath.c_str(), &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib could not read the file");
            break;
        }
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Size) * Size);
}

BENCHMARK(BM_HuewarpDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMillisecond);

// Keeps the times per iteration of each benchmark to print the ratios at the end. The CPU
// time (the decoder's file writes included) is the steadier figure on a shared machine.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double n = static_cast<double>(run.iterations);
            times_[run.benchmark_name()] = {run.cpu_accumulated_time / n,
                                            run.real_accumulated_time / n};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto ours = times_.find("BM_HuewarpDecoder");
        const auto theirs = times_.find("BM_GiflibSlurp");
        if (ours == times_.end() || theirs == times_.end()) return;
        std::printf(
            "Throughput ratio, HUEWARP decoder / giflib DGifSlurp: %.2f (CPU time), "
            "%.2f (real time)\n",
            theirs->second.first / ours->second.first, theirs->second.second / ours->second.second);
    }

  private:
    std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
