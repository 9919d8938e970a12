// Writing a true-colour PNG so that the name only ever holds a complete file.
#pragma once
#include <string>

#include "pictures.h"

namespace tools {

// Writes `image` to a temporary file in the directory of `path`, then renames it to `path`.
// On any failure the temporary file is removed and a ToolError names `path`.
void WritePngFile(const std::string& path, const RgbImage& image);

}  // namespace tools
