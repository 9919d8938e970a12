// The program's 256-colour results: the 320x200 name.BLD and the secondary MVGASCRN.RAW.
#pragma once
#include <optional>
#include <string>

#include "pictures.h"
#include "raw_sizes.h"

namespace tools {

inline constexpr int BldWidth = 320;
inline constexpr int BldHeight = 200;

// name.BLD (a memory image of 64,000 indices) in the colours of `palette`.
RgbImage LoadBldPicture(const std::string& bld, const std::string& palette);
// A headerless raster of `size`, or of the size its length tells, in the colours of `palette`.
RgbImage LoadRawPicture(const std::string& raw, const std::string& palette,
                        const std::optional<PictureSize>& size);

}  // namespace tools
