#include "picture_scaling.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <new>

#include "colour_space.h"

namespace prepare {

namespace {

bool ShownAsItIs(const RgbaPicture& picture, const Placement& placement) {
    return placement.left == 0 && placement.top == 0 && placement.right == 1 &&
           placement.bottom == 1 && placement.width == picture.width &&
           placement.height == picture.height;
}

// The placed part of `picture` into the rectangle starting at `into`, `stride` bytes a row.
void ResampleInto(const RgbaPicture& picture, const Placement& placement, std::uint8_t* into,
                  std::size_t stride) {
    if (ShownAsItIs(picture, placement)) {
        // Already the size it is shown at: a filter would only soften it.
        for (int y = 0; y < picture.height; ++y) {
            std::copy_n(picture.Row(y), picture.RowBytes(), into + y * stride);
        }
        return;
    }
    // Alpha (channel 3) is filtered as coverage: stb_image_resize premultiplies by it first.
    const int done = stbir_resize_region(
        picture.rgba.data(), picture.width, picture.height, static_cast<int>(picture.RowBytes()),
        into, placement.width, placement.height, static_cast<int>(stride), STBIR_TYPE_UINT8, 4, 3,
        0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT,
        STBIR_COLORSPACE_SRGB, nullptr, static_cast<float>(placement.left),
        static_cast<float>(placement.top), static_cast<float>(placement.right),
        static_cast<float>(placement.bottom));
    if (!done) throw std::bad_alloc();  // its only failure is memory
}

}  // namespace

RgbaPicture ScaleOntoRaster(const RgbaPicture& picture, const Placement& placement,
                            PixelSize raster) {
    RgbaPicture out(raster.width, raster.height);
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    ResampleInto(picture, placement,
                 out.Row(placement.y) + static_cast<std::size_t>(placement.x) * 4, out.RowBytes());
    for (int y = placement.y; y < placement.y + placement.height; ++y) {
        std::uint8_t* p = out.Row(y) + static_cast<std::size_t>(placement.x) * 4;
        for (int x = 0; x < placement.width; ++x, p += 4) {
            if (p[3] == 255) continue;
            const float coverage = p[3] / 255.0f;
            for (int c = 0; c < 3; ++c) p[c] = LinearToSrgb(SrgbToLinear(p[c]) * coverage);
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace prepare
