// A picture resampled into its place on a source raster, in linear light: stb_image_resize
// (Debian's libstb) with its sRGB colour space, Mitchell's filter for reduction and
// Catmull-Rom's for enlargement, never the nearest pixel.
#pragma once
#include "rgba_picture.h"
#include "screen_fit.h"

namespace prepare {

// A black, opaque raster of `raster` size with the placed part of `picture` resampled into
// the placement's rectangle; transparent parts are laid on black (in linear light, so a
// half-transparent white is the grey half as bright). Every pixel of the result is opaque.
RgbaPicture ScaleOntoRaster(const RgbaPicture& picture, const Placement& placement,
                            PixelSize raster);

}  // namespace prepare
