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

}  // namespace samples
