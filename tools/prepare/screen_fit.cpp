#include "screen_fit.h"

#include <algorithm>
#include <cmath>

namespace prepare {

// The screen's shape: every source fills a 4:3 monitor.
static constexpr double ScreenAspect = 4.0 / 3.0;

Placement PlacePicture(PixelSize picture, PixelSize raster, Fit fit) {
    Placement placement;
    placement.width = raster.width;
    placement.height = raster.height;
    if (fit == Fit::Stretch) return placement;
    // The picture's width over its height counted in raster pixels, which are
    // (4 / raster width) by (3 / raster height) of the screen.
    const double pictureAspect = static_cast<double>(picture.width) / picture.height;
    const double rasterAspect = static_cast<double>(raster.width) / raster.height;
    const double placedAspect = pictureAspect / ScreenAspect * rasterAspect;
    const bool wider = placedAspect >= rasterAspect;
    if (fit == Fit::Letterbox) {
        if (wider) {
            placement.height = std::clamp(
                static_cast<int>(std::lround(raster.width / placedAspect)), 1, raster.height);
        } else {
            placement.width = std::clamp(
                static_cast<int>(std::lround(raster.height * placedAspect)), 1, raster.width);
        }
        placement.x = (raster.width - placement.width) / 2;
        placement.y = (raster.height - placement.height) / 2;
        return placement;
    }
    if (wider) {
        const double used = rasterAspect / placedAspect;
        placement.left = (1 - used) / 2;
        placement.right = 1 - placement.left;
    } else {
        const double used = placedAspect / rasterAspect;
        placement.top = (1 - used) / 2;
        placement.bottom = 1 - placement.top;
    }
    return placement;
}

PixelSize WholePictureSize(const Placement& placement) {
    // A hair below the next whole pixel still counts as this one: 640.0000001 is 640.
    auto whole = [](double size) { return static_cast<int>(std::ceil(size - 1e-6)); };
    return {whole(placement.width / (placement.right - placement.left)),
            whole(placement.height / (placement.bottom - placement.top))};
}

}  // namespace prepare
