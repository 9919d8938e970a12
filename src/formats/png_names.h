// The names of the PNGs huewarp-export writes into a folder for the pictures of one call, so
// the program's closing lines can say which files its command makes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// A name ending in ".png" (any case) with something before it: the only names a picture is
// written to, so a slip such as "-o PIC.BLD" never replaces a picture.
bool IsPngName(std::string_view name);

// One name per picture (a path or a name; for work files "TEMP"): its name without folder and
// extension, in lower case, with ".png" (PIC.BLD: pic.png). Pictures of one call that would
// share a name keep their extension in it (MVGASCRN.BLD and MVGASCRN.RAW: mvgascrn-bld.png,
// mvgascrn-raw.png).
std::vector<std::string> PngNamesFor(const std::vector<std::string>& pictures);

}  // namespace formats
