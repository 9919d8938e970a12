// Where a picture goes on a source raster. HUEWARP shows every source on a 4:3 screen: a GIF
// of any size fills it, and so do the captures, whose 640x350 pixels are therefore taller
// than wide. A picture keeps its shape as it will be seen there.
#pragma once
#include "rgba_picture.h"

namespace prepare {

enum class Fit {
    Letterbox,  // the whole picture, black bars where its shape leaves room
    Crop,       // the screen filled, the picture's overhanging sides cut off
    Stretch,    // the whole picture on the whole screen, its shape given up
};

struct Placement {
    // The part of the picture used, as fractions of its width and height.
    double left = 0, top = 0, right = 1, bottom = 1;
    // Where that part lands on the raster, in raster pixels.
    int x = 0, y = 0, width = 0, height = 0;
};

// `picture` has square pixels; `raster` fills a 4:3 screen.
Placement PlacePicture(PixelSize picture, PixelSize raster, Fit fit);

// The size the whole picture has at the scale of its placement, rounded up: decoding it at
// least this big loses nothing.
PixelSize WholePictureSize(const Placement& placement);

}  // namespace prepare
