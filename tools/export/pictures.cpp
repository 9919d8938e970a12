/*
 * Expands a paletted picture to true colour by looking each index up in its palette; a picture
 * without a palette is returned as its stored true-colour image.
 */
#include "pictures.h"

#include <algorithm>

namespace tools {

RgbImage TrueColourOf(const Picture& picture) {
    if (!picture.paletted) return picture.trueColour;
    const IndexedPicture& indices = picture.paletted->indices;
    RgbImage image(indices.width, indices.height);
    for (std::size_t i = 0; i < indices.pixels.size(); ++i) {
        const formats::PngColour& colour = picture.paletted->colours[indices.pixels[i]];
        std::copy(colour.begin(), colour.end(),
                  image.rgb.begin() + static_cast<std::ptrdiff_t>(i * 3));
    }
    return image;
}

}  // namespace tools
