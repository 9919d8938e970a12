// sRGB, linear light and CIELAB: the colour arithmetic of scaling, of choosing EGA colours and
// of judging a prepared picture against its original.
#pragma once
#include <array>
#include <cstdint>

namespace prepare {

// An 8-bit sRGB component as linear light, 0 to 1.
float SrgbToLinear(std::uint8_t value);
// Linear light (clamped to 0..1) as the nearest 8-bit sRGB component.
std::uint8_t LinearToSrgb(float linear);

// CIELAB (D65 white) of an 8-bit sRGB colour: L from 0 to 100.
using Lab = std::array<float, 3>;
Lab SrgbToLab(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// The squared CIE76 distance, enough to pick the nearest of a few colours.
float SquaredLabDistance(const Lab& a, const Lab& b);

}  // namespace prepare
