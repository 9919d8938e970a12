// The 256-colour palette files of the results: name.PLT and MVGASCRN.PLT.
#pragma once
#include <string>

#include "colour_lookup.h"

namespace tools {

// A memory-image file whose first 768 data bytes are 256 entries of red, green, blue.
ColourLookup LoadResultPalette(const std::string& path);

// `picture`'s palette: `palette` when given, else the .PLT of the same name beside the
// picture (found without regard to case).
std::string PaletteBeside(const std::string& picture, const std::string& palette);

}  // namespace tools
