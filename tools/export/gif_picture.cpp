#include "gif_picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

#include "colour_lookup.h"
#include "tool_error.h"

namespace tools {

namespace {
constexpr long MaxPixels = 4096L * 4096L;

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::string GifProblem(int error) {
    const char* text = GifErrorString(error);
    return text ? text : "cannot be decoded";
}

std::span<const std::uint8_t> MapBytes(const ColorMapObject* map) {
    return {reinterpret_cast<const std::uint8_t*>(map->Colors),
            static_cast<std::size_t>(map->ColorCount) * 3};
}
}  // namespace

RgbImage LoadGifPicture(const std::string& path) {
    static_assert(sizeof(GifColorType) == 3);
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif) throw ToolError(path, GifProblem(error));
    if (DGifSlurp(gif.get()) != GIF_OK) throw ToolError(path, GifProblem(gif->Error));
    if (gif->ImageCount < 1) throw ToolError(path, "damaged: holds no image");

    const SavedImage& first = gif->SavedImages[0];
    const GifImageDesc& desc = first.ImageDesc;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) throw ToolError(path, "damaged: no colour table");

    const int width = std::max(gif->SWidth, desc.Left + desc.Width);
    const int height = std::max(gif->SHeight, desc.Top + desc.Height);
    if (static_cast<long>(width) * height > MaxPixels) {
        throw ToolError(path, "a logical screen of " + std::to_string(width) + "x" +
                                  std::to_string(height) + " is too large to show");
    }
    RgbImage image(width, height);
    if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& bg = gif->SColorMap->Colors[gif->SBackGroundColor];
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* pixel = image.At(x, y);
                pixel[0] = bg.Red;
                pixel[1] = bg.Green;
                pixel[2] = bg.Blue;
            }
        }
    }
    const std::size_t count = static_cast<std::size_t>(desc.Width) * desc.Height;
    IndexedPicture raster{desc.Width, desc.Height, {first.RasterBits, first.RasterBits + count}};
    const ColourLookup lookup = ColourLookup::FromEightBit(path, MapBytes(map), map->ColorCount);
    const RgbImage coloured = lookup.Colourise(raster, path);
    for (int y = 0; y < desc.Height; ++y) {
        std::copy_n(coloured.At(0, y), static_cast<std::size_t>(desc.Width) * 3,
                    image.At(desc.Left, desc.Top + y));
    }
    return image;
}

}  // namespace tools
