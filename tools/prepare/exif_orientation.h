// The turn a camera recorded in a picture's EXIF data (read with libexif), and the picture
// turned upright by it, as every viewer shows a phone's photo.
#pragma once
#include <cstdint>
#include <span>

#include "rgba_picture.h"

namespace prepare {

// The EXIF orientation 1 to 8 (1: stored upright) of an APP1 block that starts with
// "Exif\0\0"; 1 when there is none or it cannot be read.
int ExifOrientation(std::span<const std::uint8_t> app1);

// Orientations 5 to 8 turn the picture by a quarter: its sides swap.
inline bool SwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}
inline PixelSize UprightSize(PixelSize stored, int orientation) {
    return SwapsSides(orientation) ? PixelSize{stored.height, stored.width} : stored;
}

// The picture as it is meant to be seen.
RgbaPicture TurnUpright(RgbaPicture stored, int orientation);

// A note for the person ("turned upright ...") or nothing for orientation 1.
const char* OrientationNote(int orientation);

}  // namespace prepare
