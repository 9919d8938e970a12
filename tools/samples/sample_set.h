// The whole set of sample sources the generator writes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "palettes.h"
#include "true_colour.h"

namespace samples {

// One sample picture: its scene reduced to a palette, and how it is stored.
struct Sample {
    std::string file;     // raster or GIF file name
    std::string palette;  // palette file name of a capture; empty for a GIF
    ReducedImage picture;
    std::optional<EgaRegisters> registers;  // E and X captures: the EGA colour values
    bool interlaced = false;                // GIF only
};

// The E, X and V captures and the 16-colour and 4-colour GIFs, reduced from the scenes.
std::vector<Sample> MakeSamples();

// Writes every sample and EGA.PLT into `directory` (ending with '/', or empty for the
// current directory); the names written, in order.
std::vector<std::string> WriteSamples(const std::string& directory);

// The size of the photo: 16:9, as a camera or a phone takes it across.
inline constexpr int PhotoWidth = 1280;
inline constexpr int PhotoHeight = 720;

// The landscape as a true-colour photo would show it (square pixels, 8-bit sRGB), as a PNG at
// `path`: a picture of today for huewarp-prepare.
void WritePhoto(const std::string& path);

}  // namespace samples
