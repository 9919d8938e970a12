// The program's 256-colour results: the 320x200 name.BLD and the secondary MVGASCRN.RAW.
#pragma once
#include <optional>
#include <string>

#include "pictures.h"
#include "raw_sizes.h"

namespace tools {

inline constexpr int BldWidth = 320;
inline constexpr int BldHeight = 200;

// name.BLD (a memory image of 64,000 indices) in the colours of `palette`, or when it is
// empty of the .PLT of the same name beside it (looked for once the picture was read, so a
// missing picture is named as missing, not its palette).
Picture LoadBldPicture(const std::string& bld, const std::string& palette);
// A headerless raster of `size`, or of the size its length tells, in the colours of `palette`
// (or of the .PLT beside it, as above).
Picture LoadRawPicture(const std::string& raw, const std::string& palette,
                       const std::optional<PictureSize>& size);

}  // namespace tools
