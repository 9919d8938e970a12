// Pictures as the tools pass them around: palette indices, their colours, and true colour.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/png_writer.h"

namespace tools {

// One byte per pixel, top row first, `width` bytes per row.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Red, green and blue of 8 bits per pixel, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}
    std::uint8_t* At(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const std::uint8_t* At(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// Palette indices with the colours they stand for: every index is below colours.size().
struct PalettedPicture {
    IndexedPicture indices;
    std::vector<formats::PngColour> colours;  // the whole palette, in its own order
};

// A picture as it was read: with its palette where it has one (a result, a capture, the work
// files, a GIF whose image fills its screen), else in true colour only.
struct Picture {
    std::optional<PalettedPicture> paletted;
    RgbImage trueColour;  // used only when there is no palette
};

// Every pixel in its colour.
RgbImage TrueColourOf(const Picture& picture);

}  // namespace tools
