// GIF87a files as bytes, through giflib's encoder: the form both the sample generator and
// huewarp-prepare hand to the program.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

// A colour-register colour: red, green, blue from 0 to 63.
using Rgb6 = std::array<std::uint8_t, 3>;

// The 8-bit value that gives the 6-bit component v back when the program divides by 4:
// v * 4 + v / 16, so 63 becomes 255 and the table reads as full-range colours elsewhere.
std::uint8_t ExpandSixBit(int v);

// One image filling a logical screen of `width` x `height`, `indices` one byte per pixel
// (top row first), the global colour table `palette` (2, 4, 8, ... 256 entries, components
// stored through ExpandSixBit); no extension blocks. `name` only words the errors
// (tools::ToolError), which come from a table that is no power of two or from giflib.
std::vector<std::uint8_t> EncodeGif87a(const std::string& name, int width, int height,
                                       std::span<const std::uint8_t> indices,
                                       std::span<const Rgb6> palette, bool interlaced);

}  // namespace tools
