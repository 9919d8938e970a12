// Pictures as huewarp-prepare passes them around: 8-bit sRGB red, green, blue and alpha
// (not premultiplied), top row first. A browser's canvas hands over the same layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace prepare {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(PixelSize, PixelSize) = default;
};

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    RgbaPicture() = default;
    RgbaPicture(int w, int h)
        : width(w),
          height(h),
          rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}
    PixelSize Size() const { return {width, height}; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 4; }
    std::uint8_t* Row(int y) { return rgba.data() + static_cast<std::size_t>(y) * RowBytes(); }
    const std::uint8_t* Row(int y) const {
        return rgba.data() + static_cast<std::size_t>(y) * RowBytes();
    }
};

}  // namespace prepare
