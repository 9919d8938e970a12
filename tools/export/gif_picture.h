// A GIF file as giflib decodes it: the first image on its logical screen, in the GIF's own
// 8-bit colours.
#pragma once
#include <string>

#include "pictures.h"

namespace tools {

Picture LoadGifPicture(const std::string& path);

}  // namespace tools
