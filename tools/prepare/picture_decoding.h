// Any picture a person is likely to have, decoded by its own well-kept library into RGBA:
// PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib; the first frame), BMP (stb_image) and WebP
// (libwebp; the first frame). Which one is told by the file's first bytes, not its name.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "rgba_picture.h"

namespace prepare {

// The most pixels a picture may declare (larger than any camera's, a 200-megapixel phone's
// included); anything above is refused from its header, before memory is taken for it.
inline constexpr std::uint64_t MaxDeclaredPixels = 200'000'000;

// Given the size the picture is seen at (after any turn its camera recorded), the least size
// worth decoding it at: a decoder that can decode smaller for less work (JPEG) decodes to the
// smallest size it can that still covers it; the others decode at full size.
using SizeWanted = std::function<PixelSize(PixelSize seen)>;

struct DecodedPicture {
    RgbaPicture picture;             // upright, possibly decoded smaller than `seen`
    PixelSize seen;                  // the picture's own size, upright
    std::vector<std::string> notes;  // what was done that a person may want to know, one line each
};

// Throws PrepareError (Failure::Input) with a one-line reason for anything that is not a
// whole picture of a kind above: empty, unknown, truncated, damaged, zero-sized, too large.
DecodedPicture DecodePicture(std::span<const std::uint8_t> file, const SizeWanted& wanted);

// Refuses a declared size of zero or of more than MaxDeclaredPixels (PrepareError, Input).
void CheckDeclaredSize(std::uint64_t width, std::uint64_t height);

// A note for a picture some of whose pixels are not opaque, or nothing.
void NoteTransparency(DecodedPicture& decoded);

}  // namespace prepare
