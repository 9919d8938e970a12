#include "screen_shape.h"

#include <algorithm>

namespace tools {

void ScreenShapeSize(int width, int height, int& screenWidth, int& screenHeight) {
    const int factor = width >= 640 ? 1 : (640 + width - 1) / width;
    screenWidth = width * factor;
    screenHeight = screenWidth * 3 / 4;
    if (screenHeight < height) {
        screenHeight = height;
        screenWidth = (height * 4 + 2) / 3;
    }
}

// The source index whose pixel covers the centre of target pixel `i`.
static int Nearest(int i, int source, int target) {
    return static_cast<int>((2L * i + 1) * source / (2L * target));
}

RgbImage ToScreenShape(const RgbImage& image) {
    int width = 0;
    int height = 0;
    ScreenShapeSize(image.width, image.height, width, height);
    RgbImage shaped(width, height);
    for (int y = 0; y < height; ++y) {
        const int sy = Nearest(y, image.height, height);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* from = image.At(Nearest(x, image.width, width), sy);
            std::copy_n(from, 3, shaped.At(x, y));
        }
    }
    return shaped;
}

RgbImage PlaceSideBySide(const RgbImage& left, const RgbImage& right) {
    RgbImage both(left.width + right.width, std::max(left.height, right.height));
    for (int y = 0; y < left.height; ++y) {
        std::copy_n(left.At(0, y), static_cast<std::size_t>(left.width) * 3, both.At(0, y));
    }
    for (int y = 0; y < right.height; ++y) {
        std::copy_n(right.At(0, y), static_cast<std::size_t>(right.width) * 3,
                    both.At(left.width, y));
    }
    return both;
}

}  // namespace tools
