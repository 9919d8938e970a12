#include "sample_files.h"

#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "export/file_access.h"
#include "export/tool_error.h"
#include "formats/captures.h"
#include "formats/ega_palette.h"
#include "formats/memory_image.h"

namespace samples {

static void CheckCaptureShape(const std::string& raster, const ReducedImage& picture) {
    const bool captureHeight = std::any_of(
        formats::CaptureKinds.begin(), formats::CaptureKinds.end(),
        [&](const formats::CaptureKind& kind) { return kind.Height == picture.height; });
    if (picture.width != formats::CaptureWidth || !captureHeight) {
        throw tools::ToolError(raster, "a capture is 640x350 or 640x480");
    }
}

void WriteEgaCapture(const std::string& raster, const std::string& paletteFile,
                     const ReducedImage& picture, const EgaRegisters& registers) {
    CheckCaptureShape(raster, picture);
    tools::WriteWholeFile(raster, picture.indices);
    std::vector<std::uint8_t> record(registers.begin(), registers.end());
    record.push_back(0);  // border
    tools::WriteWholeFile(paletteFile, record);
}

void WriteVgaCapture(const std::string& raster, const std::string& paletteFile,
                     const ReducedImage& picture) {
    CheckCaptureShape(raster, picture);
    tools::WriteWholeFile(raster, picture.indices);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    for (int i = 0; i < 16; ++i) {
        const Rgb6 c =
            i < static_cast<int>(picture.palette.size()) ? picture.palette[i] : Rgb6{0, 0, 0};
        bytes.insert(bytes.end(), c.begin(), c.end());
    }
    tools::WriteWholeFile(paletteFile, bytes);
}

namespace {
struct GifWriterCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::string GifProblem(int error) {
    const char* text = GifErrorString(error);
    return text ? text : "giflib failed";
}
}  // namespace

void WriteGif87a(const std::string& path, const ReducedImage& picture, bool interlaced) {
    const int colours = static_cast<int>(picture.palette.size());
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    if (colours < 2 || colours != (1 << bits) || bits > 8) {
        throw tools::ToolError(path, "a GIF colour table holds a power of two colours");
    }
    std::vector<GifColorType> table;
    for (const Rgb6& c : picture.palette) {
        auto expand = [](int v) { return static_cast<GifByteType>(v * 4 + v / 16); };
        table.push_back({expand(c[0]), expand(c[1]), expand(c[2])});
    }
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(colours, table.data()));
    if (!map) throw tools::ToolError(path, "out of memory");

    int error = 0;
    GifFileType* opened = EGifOpenFileName(path.c_str(), false, &error);
    if (!opened) throw tools::ToolError(path, "cannot create: " + GifProblem(error));
    std::unique_ptr<GifFileType, GifWriterCloser> gif(opened);
    EGifSetGifVersion(gif.get(), false);  // GIF87a: no extension blocks are written
    if (EGifPutScreenDesc(gif.get(), picture.width, picture.height, bits, 0, map.get()) != GIF_OK ||
        EGifPutImageDesc(gif.get(), 0, 0, picture.width, picture.height, interlaced, nullptr) !=
            GIF_OK) {
        throw tools::ToolError(path, "cannot write: " + GifProblem(gif->Error));
    }
    // The encoder takes the rows in the order they are stored: for an interlaced image,
    // every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
    static constexpr int Starts[] = {0, 4, 2, 1};
    static constexpr int Steps[] = {8, 8, 4, 2};
    std::vector<GifPixelType> row(static_cast<std::size_t>(picture.width));
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        const int start = interlaced ? Starts[pass] : 0;
        const int step = interlaced ? Steps[pass] : 1;
        for (int y = start; y < picture.height; y += step) {
            std::copy_n(picture.indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                        picture.width, row.begin());
            if (EGifPutLine(gif.get(), row.data(), picture.width) != GIF_OK) {
                throw tools::ToolError(path, "cannot write: " + GifProblem(gif->Error));
            }
        }
    }
    GifFileType* closing = gif.release();
    if (EGifCloseFile(closing, &error) != GIF_OK) {
        throw tools::ToolError(path, "cannot write: " + GifProblem(error));
    }
    // giflib creates the file for its owner only; give it the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(path.c_str(), 0666 & ~mask);
}

void WriteEgaTable(const std::string& path) {
    const auto table = formats::StandardEgaTable();
    tools::WriteWholeFile(path, formats::EncodeMemoryImage(0, 0, table));
}

}  // namespace samples
