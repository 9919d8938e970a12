// The palettes the samples are reduced to.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "true_colour.h"

namespace samples {

// Sixteen EGA palette-register values (colour values 0 to 63).
using EgaRegisters = std::array<std::uint8_t, 16>;

// The registers an EGA adapter starts with: the 16 colours of the text screen.
EgaRegisters DefaultEgaRegisters();
// The colour of an EGA colour value, from the table of EGA.PLT.
Rgb6 EgaColour(int value);
std::vector<Rgb6> EgaColours(const EgaRegisters& registers);
// The 16 of the 64 EGA colours that the picture's pixels come nearest most often, darkest
// first (the default registers make up the set when fewer are used).
EgaRegisters EgaRegistersByUse(const FloatImage& image);
// `count` colour-register colours chosen for the picture by median cut: the picture's
// colours split again and again at the median of their widest component, each part then
// taking its average.
std::vector<Rgb6> MedianCutPalette(const FloatImage& image, int count);

}  // namespace samples
