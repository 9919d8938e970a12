/*
 * Resizes pictures to the proportions they had on a 4:3 monitor, and joins two RGB images into
 * one. ScreenShapeSize picks the target size. Stretched fills that size by taking, through
 * Nearest, the source pixel under the centre of each target pixel. ToScreenShape applies both to
 * whichever form the picture holds, the paletted or the true-colour one, and carries the palette
 * over unchanged. PlaceSideBySide works on raw RGB rows alone.
 */
#include "screen_shape.h"

#include <algorithm>

namespace tools {

void ScreenShapeSize(int width, int height, int& screenWidth, int& screenHeight) {
    // Rounds the division up, so 320 wide gives (640 + 319) / 320 = 2 and 320x200 becomes 640x480,
    // while 200 wide gives 4 and so 800. A width of 640 or more keeps factor 1.
    const int factor = width >= 640 ? 1 : (640 + width - 1) / width;
    screenWidth = width * factor;
    screenHeight = screenWidth * 3 / 4;
    // The picture is taller than the 4:3 shape, as with 640x500 against 640x480. Its height then
    // stays and the width becomes (2000 + 2) / 3 = 667, the rounded 666.67.
    if (screenHeight < height) {
        screenHeight = height;
        screenWidth = (height * 4 + 2) / 3;
    }
}

// The source index whose pixel covers the centre of target pixel `i`.
static int Nearest(int i, int source, int target) {
    // Long arithmetic keeps (2i + 1) * source from overflowing int. For 200 source rows stretched
    // to 480, i = 0 gives 200 / 960 = 0 and i = 479 gives 191800 / 960 = 199, so the result stays
    // below `source`.
    return static_cast<int>((2L * i + 1) * source / (2L * target));
}

// `pixels` of `width` x `height`, `size` bytes each, stretched to the screen's shape.
static std::vector<std::uint8_t> Stretched(const std::vector<std::uint8_t>& pixels, int width,
                                           int height, int size, int shapedWidth,
                                           int shapedHeight) {
    std::vector<std::uint8_t> shaped(static_cast<std::size_t>(shapedWidth) * shapedHeight * size);
    auto to = shaped.begin();
    for (int y = 0; y < shapedHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(Nearest(y, height, shapedHeight)) * width;
        for (int x = 0; x < shapedWidth; ++x) {
            const std::size_t from = (row + Nearest(x, width, shapedWidth)) * size;
            // copy_n returns the end of what it wrote, so `to` walks the output in row order with
            // no index of its own.
            to = std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), size, to);
        }
    }
    return shaped;
}

Picture ToScreenShape(const Picture& picture) {
    Picture shaped;
    int width = 0;
    int height = 0;
    // A paletted picture is stretched as one-byte indices, so no colour is mixed and the palette
    // is copied across as it stands.
    if (picture.paletted) {
        const IndexedPicture& indices = picture.paletted->indices;
        ScreenShapeSize(indices.width, indices.height, width, height);
        shaped.paletted = PalettedPicture{
            {width, height,
             Stretched(indices.pixels, indices.width, indices.height, 1, width, height)},
            picture.paletted->colours};
        return shaped;
    }
    const RgbImage& image = picture.trueColour;
    ScreenShapeSize(image.width, image.height, width, height);
    shaped.trueColour.width = width;
    shaped.trueColour.height = height;
    shaped.trueColour.rgb = Stretched(image.rgb, image.width, image.height, 3, width, height);
    return shaped;
}

RgbImage PlaceSideBySide(const RgbImage& left, const RgbImage& right) {
    // Rows past the shorter image's height keep what the constructor put there.
    RgbImage both(left.width + right.width, std::max(left.height, right.height));
    for (int y = 0; y < left.height; ++y) {
        // A row is width * 3 bytes, and At(0, y) is where it starts.
        std::copy_n(left.At(0, y), static_cast<std::size_t>(left.width) * 3, both.At(0, y));
    }
    for (int y = 0; y < right.height; ++y) {
        std::copy_n(right.At(0, y), static_cast<std::size_t>(right.width) * 3,
                    both.At(left.width, y));
    }
    return both;
}

}  // namespace tools
