/*
 * Reduces a float image to palette indices by Floyd–Steinberg error diffusion, working in the
 * palette's 0–63 component scale. Nearest picks the entry at the smallest squared RGB distance.
 * DitherFloydSteinberg carries error in two row buffers that swap after each row, and the rows
 * alternate direction. An empty palette yields all-zero indices.
 */
#include "dither.h"

#include <algorithm>
#include <limits>

namespace samples {

// Ties go to the lowest index because only a strictly smaller distance replaces the best so far.
static int Nearest(const std::array<float, 3>& c, std::span<const Rgb6> palette) {
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        float distance = 0;
        for (int k = 0; k < 3; ++k) {
            const float d = c[k] - palette[i][k];
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

ReducedImage DitherFloydSteinberg(const FloatImage& image, std::span<const Rgb6> palette) {
    ReducedImage reduced;
    reduced.width = image.width;
    reduced.height = image.height;
    reduced.palette.assign(palette.begin(), palette.end());
    // resize zero-fills, so an empty palette returns a picture whose indices are all 0.
    reduced.indices.resize(static_cast<std::size_t>(image.width) * image.height);
    if (palette.empty()) return reduced;

    // Error carried to this row and the next, one spare column either side.
    const std::size_t columns = static_cast<std::size_t>(image.width) + 2;
    std::vector<std::array<float, 3>> current(columns), next(columns);
    for (int y = 0; y < image.height; ++y) {
        std::fill(next.begin(), next.end(), std::array<float, 3>{0, 0, 0});
        // Even rows run left to right and odd rows right to left. Step flips with the direction,
        // so at + step is always the pixel ahead and at - step the one behind on the next row.
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < image.width; ++i) {
            const int x = forward ? i : image.width - 1 - i;
            const std::size_t at = static_cast<std::size_t>(x) + 1;
            std::array<float, 3> wanted;
            for (int k = 0; k < 3; ++k) {
                // The image component is scaled to 0–63, the carried error is added, and the sum
                // is clamped, so accumulated error cannot push a wanted colour outside the
                // palette's range. Example: 0.5 × 63 = 31.5, plus 2 carried, gives 33.5.
                wanted[k] = std::clamp(image.At(x, y)[k] * 63.0f + current[at][k], 0.0f, 63.0f);
            }
            const int index = Nearest(wanted, palette);
            reduced.indices[static_cast<std::size_t>(y) * image.width + x] =
                static_cast<std::uint8_t>(index);
            for (int k = 0; k < 3; ++k) {
                const float error = wanted[k] - palette[index][k];
                // Example: wanted 33.5 against a palette value of 32 leaves 1.5, spread as 0.656
                // ahead, then 0.281, 0.469 and 0.094 on the next row. The spare columns 0 and
                // width + 1 absorb the shares that fall past either edge.
                current[at + step][k] += error * 7 / 16;
                next[at - step][k] += error * 3 / 16;
                next[at][k] += error * 5 / 16;
                next[at + step][k] += error * 1 / 16;
            }
        }
        // The next row's error becomes the current row's. The old buffer is cleared at the start
        // of the following row.
        std::swap(current, next);
    }
    return reduced;
}

}  // namespace samples
