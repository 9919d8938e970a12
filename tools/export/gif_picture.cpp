/*
 * Reads a GIF into a Picture using giflib. The whole file is read into memory first and fed to the
 * decoder through ReadFromMemory. Extension blocks are skipped up to the first image, and that
 * image's rows are decoded in picture order. Its colours come from the image's local colour table,
 * else the global one. Sizes are checked against MaxPixels before any pixel is decoded. An image
 * that exactly fills the logical screen keeps its indices and palette. Any other image is pasted,
 * in true colour, onto a screen filled with the background colour.
 */
#include "gif_picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "colour_lookup.h"
#include "file_access.h"
#include "tool_error.h"

namespace tools {

namespace {
// The limit is 4096 * 4096 = 16,777,216 pixels. It is a long so the product in CheckSize is
// computed in long.
constexpr long MaxPixels = 4096L * 4096L;

struct GifCloser {
    void operator()(GifFileType* gif) const {
        // Lets a std::unique_ptr close the decoder on every exit, including a thrown ToolError.
        // The close error is ignored.
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::string GifProblem(int error) {
    const char* text = GifErrorString(error);
    // giflib may have no text for an error code, so a general message is used instead.
    return text ? text : "cannot be decoded";
}

std::span<const std::uint8_t> MapBytes(const ColorMapObject* map) {
    // Each GifColorType is three bytes (see the static_assert in LoadGifPicture), so the colour
    // table reads as ColorCount triples of red, green and blue.
    return {reinterpret_cast<const std::uint8_t*>(map->Colors),
            static_cast<std::size_t>(map->ColorCount) * 3};
}

// The file's bytes as giflib reads them.
struct MemoryInput {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int wanted) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t left = input->bytes->size() - input->at;
    // A negative request is treated as 0, and near the end of the file fewer bytes than asked for
    // are returned. The count returned tells giflib how many bytes it actually got.
    const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(wanted, 0)));
    std::memcpy(into, input->bytes->data() + input->at, count);
    input->at += count;
    return static_cast<int>(count);
}

// A size is refused before any pixel is decoded: a tiny file may declare 2048x32767.
void CheckSize(const std::string& path, const char* what, long width, long height) {
    // Example: 2048 x 32767 = 67,106,816 pixels, which is above the 16,777,216 limit and is
    // refused.
    if (width * height > MaxPixels) {
        throw ToolError(path, std::string(what) + " of " + std::to_string(width) + "x" +
                                  std::to_string(height) + " is too large to show");
    }
}

// Skips an extension block and its sub-blocks.
void SkipExtension(GifFileType* gif, const std::string& path) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        throw ToolError(path, GifProblem(gif->Error));
    // DGifGetExtensionNext sets `block` to null after the last sub-block, which ends the loop.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
            throw ToolError(path, GifProblem(gif->Error));
        }
    }
}

// The rows of the image in hand, in picture order (an interlaced image stores them in four
// passes).
IndexedPicture ReadRaster(GifFileType* gif, const std::string& path) {
    const GifImageDesc& desc = gif->Image;
    IndexedPicture raster{desc.Width, desc.Height,
                          std::vector<std::uint8_t>(static_cast<std::size_t>(desc.Width) *
                                                    static_cast<std::size_t>(desc.Height))};
    auto readRow = [&](int y) {
        // The row pointer is computed from `y`, so rows decoded out of order still land in their
        // own place.
        GifPixelType* row = raster.pixels.data() + static_cast<std::size_t>(y) * desc.Width;
        if (DGifGetLine(gif, row, desc.Width) != GIF_OK) {
            throw ToolError(path, GifProblem(gif->Error));
        }
    };
    if (desc.Interlace) {
        // The four passes store rows 0, 8, 16…, then 4, 12…, then 2, 6, 10…, then the odd rows.
        // For a height of 8 the order is 0, 4, 2, 6, 1, 3, 5, 7.
        static constexpr int Start[] = {0, 4, 2, 1};
        static constexpr int Step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = Start[pass]; y < desc.Height; y += Step[pass]) readRow(y);
        }
    } else {
        for (int y = 0; y < desc.Height; ++y) readRow(y);
    }
    return raster;
}

}  // namespace

Picture LoadGifPicture(const std::string& path) {
    static_assert(sizeof(GifColorType) == 3);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    MemoryInput input{&bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFromMemory, &error));
    if (!gif) throw ToolError(path, GifProblem(error));
    // The declared screen is checked before anything is decoded.
    CheckSize(path, "a logical screen", gif->SWidth, gif->SHeight);

    // Up to the first image: extensions are skipped.
    for (bool found = false; !found;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) {
            throw ToolError(path, GifProblem(gif->Error));
        }
        // Reaching the end of the file before an image means the GIF holds no picture.
        if (record == TERMINATE_RECORD_TYPE) throw ToolError(path, "damaged: holds no image");
        if (record == EXTENSION_RECORD_TYPE) SkipExtension(gif.get(), path);
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) != GIF_OK) {
                throw ToolError(path, GifProblem(gif->Error));
            }
            found = true;
        }
    }
    const GifImageDesc desc = gif->Image;
    // The canvas covers both the screen and the image's own extent. For example, on a 100x100
    // screen an image at left 90 with width 20 makes the canvas 110 wide. The second size check
    // covers this grown canvas.
    const int width = std::max(gif->SWidth, desc.Left + desc.Width);
    const int height = std::max(gif->SHeight, desc.Top + desc.Height);
    CheckSize(path, "a logical screen", width, height);
    // The image's local colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) throw ToolError(path, "damaged: no colour table");
    const ColourLookup lookup = ColourLookup::FromEightBit(path, MapBytes(map), map->ColorCount);
    // Colourise refuses any pixel whose index lies beyond the colour table.
    Picture image = lookup.Colourise(ReadRaster(gif.get(), path), path);
    // An image that fills its screen keeps its own indices and colours.
    if (desc.Left == 0 && desc.Top == 0 && desc.Width == width && desc.Height == height) {
        return image;
    }
    // Otherwise it lies on the screen's background colour, in true colour.
    RgbImage screen(width, height);
    // The background colour is applied only when there is a global colour table and the index lies
    // inside it. Otherwise the screen keeps the values RgbImage was created with.
    if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& bg = gif->SColorMap->Colors[gif->SBackGroundColor];
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* pixel = screen.At(x, y);
                pixel[0] = bg.Red;
                pixel[1] = bg.Green;
                pixel[2] = bg.Blue;
            }
        }
    }
    const RgbImage coloured = TrueColourOf(image);
    // Each image row is copied to its place on the screen, shifted by the image's Left and Top
    // offsets.
    for (int y = 0; y < desc.Height; ++y) {
        std::copy_n(coloured.At(0, y), static_cast<std::size_t>(desc.Width) * 3,
                    screen.At(desc.Left, desc.Top + y));
    }
    // The result has no paletted part, so WritePalette refuses such a picture.
    return Picture{std::nullopt, std::move(screen)};
}

}  // namespace tools
