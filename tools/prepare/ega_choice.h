// Choosing which of the 64 EGA colours a picture gets: the colours it wants, each moved to the
// nearest EGA colour, then, while registers are left, the EGA colour that brings the most
// pixels nearest to a colour they can have.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "colour_space.h"
#include "rgba_picture.h"
#include "source_formats/gif87a_encoder.h"

namespace prepare {

struct EgaColour {
    tools::Rgb6 rgb6;                  // the colour registers' value, 0 to 63
    std::array<std::uint8_t, 3> rgb8;  // as 8-bit sRGB, through tools::ExpandSixBit
    Lab lab;
};

// The 64 EGA colours of the standard table (EGA.PLT), by EGA colour value.
const std::array<EgaColour, 64>& EgaColours();

// The EGA colour value nearest (in CIELAB) to an 8-bit sRGB colour.
std::uint8_t NearestEgaValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// `wanted` (EGA values, duplicates allowed, in order of preference) without duplicates, then
// grown to `count` values by adding, one at a time, the EGA colour that most lowers the sum
// over the picture's pixels of the squared CIELAB distance to the nearest chosen colour.
// Stops early when no colour would lower it (a picture of few colours).
std::vector<std::uint8_t> ChooseEgaValues(const RgbaPicture& picture,
                                          const std::vector<std::uint8_t>& wanted, int count);

}  // namespace prepare
