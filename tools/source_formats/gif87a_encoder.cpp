/*
 * Encodes one indexed picture as an in-memory GIF87a through giflib. The palette must hold a power
 * of two colours, and its six-bit components are widened to eight bits. giflib's output callback
 * appends every byte to a local vector. Rows are fed in storage order, interlaced or not, and each
 * giflib failure becomes a ToolError that names the picture.
 */
#include "gif87a_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

#include "export/tool_error.h"

namespace tools {

// For example, 32 gives 128 + 2 = 130 and 1 gives 4 + 0 = 4; for inputs 0 to 63 the result never
// exceeds a byte.
std::uint8_t ExpandSixBit(int v) {
    return static_cast<std::uint8_t>(v * 4 + v / 16);
}

namespace {

// Closes an encoder left open by a throw; its error code is dropped because the function is
// already failing.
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

// giflib's output function: appends to the vector given as the file's user data.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

}  // namespace

std::vector<std::uint8_t> EncodeGif87a(const std::string& name, int width, int height,
                                       std::span<const std::uint8_t> indices,
                                       std::span<const Rgb6> palette, bool interlaced) {
    const int colours = static_cast<int>(palette.size());
    // This finds the smallest bits with 2^bits >= colours: 16 colours give 4, and 17 give 5, which
    // the next check rejects as not a power of two.
    int bits = 1;
    while ((1 << bits) < colours) ++bits;
    if (colours < 2 || colours != (1 << bits) || bits > 8) {
        throw ToolError(name, "a GIF colour table holds a power of two colours");
    }
    if (width <= 0 || height <= 0 ||
        indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw ToolError(name, "the picture does not fill its GIF screen");
    }
    std::vector<GifColorType> table;
    for (const Rgb6& c : palette) {
        table.push_back({ExpandSixBit(c[0]), ExpandSixBit(c[1]), ExpandSixBit(c[2])});
    }
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(colours, table.data()));
    if (!map) throw ToolError(name, "out of memory");

    std::vector<std::uint8_t> bytes;
    int error = 0;
    // The encoder writes through AppendBytes into bytes, so bytes must outlive the handle.
    GifFileType* opened = EGifOpen(&bytes, AppendBytes, &error);
    if (!opened) throw ToolError(name, "cannot encode: " + GifProblem(error));
    std::unique_ptr<GifFileType, GifWriterCloser> gif(opened);
    EGifSetGifVersion(gif.get(), false);  // GIF87a: no extension blocks are written
    if (EGifPutScreenDesc(gif.get(), width, height, bits, 0, map.get()) != GIF_OK ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, interlaced, nullptr) != GIF_OK) {
        throw ToolError(name, "cannot encode: " + GifProblem(gif->Error));
    }
    // The encoder takes the rows in the order they are stored: for an interlaced image,
    // every 8th row from 0, every 8th from 4, every 4th from 2, then every 2nd from 1.
    static constexpr int Starts[] = {0, 4, 2, 1};
    static constexpr int Steps[] = {8, 8, 4, 2};
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    // Without interlace, a single pass from row 0 in steps of 1 writes every row in order.
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        const int start = interlaced ? Starts[pass] : 0;
        const int step = interlaced ? Steps[pass] : 1;
        for (int y = start; y < height; y += step) {
            std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                        row.begin());
            if (EGifPutLine(gif.get(), row.data(), width) != GIF_OK) {
                throw ToolError(name, "cannot encode: " + GifProblem(gif->Error));
            }
        }
    }
    // The handle is released before the explicit close so the deleter cannot close it a second
    // time, and so a close failure can be reported.
    GifFileType* closing = gif.release();
    if (EGifCloseFile(closing, &error) != GIF_OK) {
        throw ToolError(name, "cannot encode: " + GifProblem(error));
    }
    return bytes;
}

}  // namespace tools
