// Floyd–Steinberg error diffusion onto a small palette of colour-register colours.
#pragma once
#include <span>

#include "true_colour.h"

namespace samples {

// Each pixel takes the palette colour nearest to it plus the error carried from the pixels
// already done (7/16 ahead, 3/16, 5/16 and 1/16 on the next row); rows run alternately left
// to right and right to left, which keeps the error from drifting into diagonal streaks.
ReducedImage DitherFloydSteinberg(const FloatImage& image, std::span<const Rgb6> palette);

}  // namespace samples
