// Pictures as they looked on the monitor: every mode filled a 4:3 screen, so their pixels
// were not square (320x200 pixels are 1.2 times as tall as wide).
#pragma once
#include "pictures.h"

namespace tools {

// The size that shows `width` x `height` in 4:3: the width times the smallest whole factor
// that reaches 640 pixels, the height three quarters of that (a picture already wider than
// 4:3 keeps its height and gets the width that goes with it).
void ScreenShapeSize(int width, int height, int& screenWidth, int& screenHeight);
// `picture` stretched to that size, each pixel taken from the nearest source pixel: no colour
// is mixed, so a paletted picture keeps its indices and palette.
Picture ToScreenShape(const Picture& picture);
// `left` and `right` next to each other, top-aligned, black below the shorter one.
RgbImage PlaceSideBySide(const RgbImage& left, const RgbImage& right);

}  // namespace tools
