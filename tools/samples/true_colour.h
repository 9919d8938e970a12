// True-colour pictures the sample scenes are drawn into, before they are reduced.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace samples {

// Red, green, blue from 0 to 1.
using Colour = std::array<float, 3>;
// A colour-register colour: red, green, blue from 0 to 63.
using Rgb6 = std::array<std::uint8_t, 3>;

struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;  // top row first

    FloatImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    Colour& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Colour& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A picture reduced to a palette: one index per pixel, top row first.
struct ReducedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb6> palette;
};

}  // namespace samples
