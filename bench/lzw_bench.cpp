// The LZW decoder against the GIF decoders of giflib (DGifSlurp), libnsgif (as Debian's libvips
// exports it) and stb_image, on the same 2048 x 2048 16-colour GIF file. Ours reads the file in
// 61,440-byte blocks and writes every row to a raster file, as the import does; giflib keeps
// the picture's indices in memory; libnsgif and stb_image decode the file's bytes, read into
// memory in the timed loop, to RGBA. The decoder also runs into a raster that was pre-sized in
// one write instead of row by row, to show that the import's speed does not depend on how its
// raster came to be. The run ends with the ratios of the throughputs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gif_lib.h>
#include <stb_image.h>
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
#include "nsgif_api.h"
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

std::uint8_t ColourComponent(int index, int component) {
    const int values[3] = {index * 16, 255 - index * 16, index * 8};
    return static_cast<std::uint8_t>(values[component]);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct BenchFiles {
    std::filesystem::path dir;
    // The raster the import pre-sizes row by row, and the same raster pre-sized in one write.
    std::string gifPath, rawPath, oneWriteRawPath;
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
        oneWriteRawPath = (dir / "ONEWRITE.RAW").string();

        int error = 0;
        GifFileType* gif = EGifOpenFileName(gifPath.c_str(), false, &error);
        if (gif == nullptr) throw std::runtime_error("EGifOpenFileName failed");
        EGifSetGifVersion(gif, false);
        std::vector<GifColorType> colours(Colours);
        for (int i = 0; i < Colours; ++i)
            colours[static_cast<std::size_t>(i)] = {ColourComponent(i, 0), ColourComponent(i, 1),
                                                    ColourComponent(i, 2)};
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
        const std::vector<std::uint8_t> bytes = ReadWholeFile(gifPath);
        dataOffset = 13 + 3 * Colours + 10 + 1;
        if (bytes.at(13 + 3 * Colours) != ',') throw std::runtime_error("unexpected GIF layout");
        codeSize = bytes.at(dataOffset - 1);
        // Pre-sized row by row, as the import does it.
        host::DosFiles files;
        const int raw = files.CreateWithDosCode(rawPath).Handle;
        const std::vector<std::uint8_t> zeros(Size, 0);
        for (int y = 0; y < Size; ++y) files.Write(raw, zeros.data(), zeros.size());
        files.Close(raw);
        // Pre-sized in one write: the kernel may then hold the file's pages in large folios,
        // which made every single row written into them slow.
        const int oneWrite = files.CreateWithDosCode(oneWriteRawPath).Handle;
        const std::vector<std::uint8_t> whole(static_cast<std::size_t>(Size) * Size, 0);
        files.Write(oneWrite, whole.data(), whole.size());
        files.Close(oneWrite);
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

void DecodeOnce(host::DosFiles& files, lzw::LzwDecoder& decoder, std::vector<std::uint8_t>& buffer,
                const std::string& rawPath) {
    const BenchFiles& bench = Files();
    const int in = files.OpenReadOrRaiseByErrno(bench.gifPath);
    // The import pre-sizes TEMP.RAW and the decoder writes over it in place.
    const int out = files.OpenWithDosCode(rawPath).Handle;
    files.Seek(in, bench.dataOffset);
    steps::GifFileSource source(files, in, buffer);
    steps::RasterFileSink sink(files, out);
    lzw::DecodeImage(decoder, source, sink, bench.codeSize, Size, Size, false);
    files.Close(in);
    files.Close(out);
}

void DecodeIntoRaster(benchmark::State& state, const std::string& rawPath) {
    host::DosFiles files;
    auto decoder = std::make_unique<lzw::LzwDecoder>();
    std::vector<std::uint8_t> buffer(64010);
    DecodeOnce(files, *decoder, buffer, rawPath);
    if (ReadWholeFile(rawPath) != Files().pixels) {
        state.SkipWithError("decoded raster differs from the picture");
        return;
    }
    for (auto _ : state) DecodeOnce(files, *decoder, buffer, rawPath);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Size) * Size);
}

void BM_HuewarpDecoder(benchmark::State& state) {
    DecodeIntoRaster(state, Files().rawPath);
}

void BM_HuewarpDecoderPresizedOneWrite(benchmark::State& state) {
    DecodeIntoRaster(state, Files().oneWriteRawPath);
}

// The picture as RGBA bytes, what libnsgif and stb_image decode to.
std::vector<std::uint8_t> PictureRgba() {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(Files().pixels.size() * 4);
    for (const std::uint8_t index : Files().pixels) {
        for (int c = 0; c < 3; ++c) rgba.push_back(ColourComponent(index, c));
        rgba.push_back(255);
    }
    return rgba;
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

// libnsgif from libvips, opened at run time; null when libvips is not installed.
const nsgif::Api* Libnsgif() {
    static const nsgif::Api* const api = []() -> const nsgif::Api* {
        void* library = ::dlopen("libvips.so.42", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static nsgif::Api found;
        found.Create = reinterpret_cast<decltype(found.Create)>(::dlsym(library, "nsgif_create"));
        found.Destroy =
            reinterpret_cast<decltype(found.Destroy)>(::dlsym(library, "nsgif_destroy"));
        found.DataScan =
            reinterpret_cast<decltype(found.DataScan)>(::dlsym(library, "nsgif_data_scan"));
        found.FrameDecode =
            reinterpret_cast<decltype(found.FrameDecode)>(::dlsym(library, "nsgif_frame_decode"));
        if (!found.Create || !found.Destroy || !found.DataScan || !found.FrameDecode)
            return nullptr;
        return &found;
    }();
    return api;
}

// The bitmaps libnsgif decodes into: RGBA rows of the picture's width.
struct NsgifBitmap {
    std::vector<std::uint8_t> rgba;
};
const nsgif::BitmapCallbacks NsgifBitmaps = {
    [](int width, int height) -> void* {
        auto* bitmap = new NsgifBitmap;
        bitmap->rgba.resize(static_cast<std::size_t>(width) * height * 4);
        return bitmap;
    },
    [](void* bitmap) { delete static_cast<NsgifBitmap*>(bitmap); },
    [](void* bitmap) { return static_cast<NsgifBitmap*>(bitmap)->rgba.data(); },
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// Decodes the file's first frame with libnsgif and hands its RGBA bytes to use (false when
// libnsgif fails).
template <typename Use>
bool NsgifDecode(const nsgif::Api& api, Use use) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(Files().gifPath);
    nsgif::Gif* gif = nullptr;
    if (api.Create(&NsgifBitmaps, nsgif::R8G8B8A8, &gif) != nsgif::Ok) return false;
    void* bitmap = nullptr;
    const bool decoded = api.DataScan(gif, bytes.size(), bytes.data()) == nsgif::Ok &&
                         api.FrameDecode(gif, 0, &bitmap) == nsgif::Ok && bitmap != nullptr;
    if (decoded) use(static_cast<NsgifBitmap*>(bitmap)->rgba);
    api.Destroy(gif);
    return decoded;
}

void BM_LibnsgifDecode(benchmark::State& state) {
    const nsgif::Api* api = Libnsgif();
    if (api == nullptr) {
        state.SkipWithError("libvips.so.42 (libnsgif) is not installed: apt-get install libvips42");
        return;
    }
    bool same = false;
    if (!NsgifDecode(
            *api, [&](const std::vector<std::uint8_t>& rgba) { same = rgba == PictureRgba(); }) ||
        !same) {
        state.SkipWithError("libnsgif failed or decoded other pixels");
        return;
    }
    for (auto _ : state) {
        if (!NsgifDecode(*api, [](const std::vector<std::uint8_t>& rgba) {
                benchmark::DoNotOptimize(rgba.data());
            })) {
            state.SkipWithError("libnsgif failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Size) * Size);
}

void BM_StbImageLoad(benchmark::State& state) {
    const auto load = [] {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(Files().gifPath);
        int width = 0, height = 0, channels = 0;
        return stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                     &channels, 4);
    };
    stbi_uc* first = load();
    const bool same = first != nullptr &&
                      std::vector<std::uint8_t>(first, first + static_cast<std::size_t>(Size) *
                                                                   Size * 4) == PictureRgba();
    stbi_image_free(first);
    if (!same) {
        state.SkipWithError("stb_image failed or decoded other pixels");
        return;
    }
    for (auto _ : state) {
        stbi_uc* rgba = load();
        if (rgba == nullptr) {
            state.SkipWithError("stb_image failed");
            break;
        }
        benchmark::DoNotOptimize(rgba);
        stbi_image_free(rgba);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Size) * Size);
}

BENCHMARK(BM_HuewarpDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuewarpDecoderPresizedOneWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibnsgifDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbImageLoad)->Unit(benchmark::kMillisecond);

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
        if (ours == times_.end()) return;
        for (const auto& [name, peer] : {std::pair{"BM_GiflibSlurp", "giflib DGifSlurp"},
                                         std::pair{"BM_LibnsgifDecode", "libnsgif"},
                                         std::pair{"BM_StbImageLoad", "stb_image"}}) {
            const auto theirs = times_.find(name);
            if (theirs == times_.end()) continue;
            std::printf(
                "Throughput ratio, HUEWARP decoder / %s: %.2f (CPU time), %.2f (real time)\n", peer,
                theirs->second.first / ours->second.first,
                theirs->second.second / ours->second.second);
        }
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
