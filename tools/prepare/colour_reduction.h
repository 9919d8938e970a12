// A raster reduced to at most 16 colour-register colours by libimagequant, with its error
// diffusion: free colours (components 0 to 63) for a GIF or a VGA capture, or colours of the
// 64 EGA colours for the EGA captures.
#pragma once
#include <cstdint>
#include <vector>

#include "rgba_picture.h"
#include "source_formats/gif87a_encoder.h"

namespace prepare {

struct ColourChoice {
    int colours = 16;        // 2 to 16
    float dither = 1.0f;     // 0 (none) to 1 (full error diffusion)
    bool keepBlack = false;  // black stays exact (the bars of a letterboxed picture)
};

struct ReducedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // into `palette`, one a pixel, top row first
    std::vector<tools::Rgb6> palette;   // at most `colours` entries
};

// Colours chosen freely, each component one of the 64 levels of a colour register.
ReducedPicture ReduceToFreeColours(const RgbaPicture& raster, const ColourChoice& choice);

struct EgaReducedPicture {
    ReducedPicture picture;               // `palette` holds EGA colours only
    std::vector<std::uint8_t> egaValues;  // the EGA colour value (0 to 63) of each entry
};

// Colours chosen freely, each then moved to the nearest of the 64 EGA colours (in CIELAB),
// and the picture mapped again, with error diffusion, onto those EGA colours alone.
EgaReducedPicture ReduceToEgaColours(const RgbaPicture& raster, const ColourChoice& choice);

}  // namespace prepare
