/*
 * Builds the palettes the samples are reduced to: the EGA default registers, 16 EGA colours chosen
 * by how often picture pixels come nearest to them, and a median-cut palette of free colours.
 * Colours are in the 0–63 component scale, and FloatImage components are taken as 0–1 and scaled
 * by 63. Both chosen palettes are sorted darkest first by a weighted brightness.
 */
#include "palettes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/ega_palette.h"

namespace samples {

EgaRegisters DefaultEgaRegisters() {
    return {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
}

Rgb6 EgaColour(int value) {
    // The table is built once, on the first call. It is indexed three bytes per colour value, so
    // value must be a valid index into the table.
    static const auto table = formats::StandardEgaTable();
    return {table[3 * value], table[3 * value + 1], table[3 * value + 2]};
}

std::vector<Rgb6> EgaColours(const EgaRegisters& registers) {
    std::vector<Rgb6> colours;
    for (std::uint8_t value : registers) colours.push_back(EgaColour(value));
    return colours;
}

static int Brightness(const Rgb6& c) {
    // Weights red, green and blue 3:6:1. For example, full red gives 189, full green 378 and full
    // blue 63.
    return 3 * c[0] + 6 * c[1] + c[2];
}

// Every pixel is compared with all 64 EGA colours, and a tie goes to the lower colour value.
EgaRegisters EgaRegistersByUse(const FloatImage& image) {
    std::array<long, 64> uses{};
    for (const Colour& pixel : image.pixels) {
        int best = 0;
        float bestDistance = std::numeric_limits<float>::max();
        for (int value = 0; value < 64; ++value) {
            const Rgb6 c = EgaColour(value);
            float distance = 0;
            for (int k = 0; k < 3; ++k) {
                const float d = pixel[k] * 63 - c[k];
                distance += d * d;
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                best = value;
            }
        }
        ++uses[best];
    }
    std::vector<int> values;
    for (int value = 0; value < 64; ++value) {
        if (uses[value] > 0) values.push_back(value);
    }
    // Most used first. stable_sort keeps equal counts in ascending colour-value order.
    std::stable_sort(values.begin(), values.end(), [&](int a, int b) { return uses[a] > uses[b]; });
    if (values.size() > 16) values.resize(16);
    // When fewer than 16 values were used, default registers not already present are appended in
    // register order. The 16 defaults are distinct, so the list always reaches 16. Example: a
    // picture using 3 colours gets them plus the first 13 defaults it lacks.
    for (std::uint8_t value : DefaultEgaRegisters()) {
        if (values.size() == 16) break;
        if (std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    }
    // Ties in brightness keep their order from the steps above.
    std::stable_sort(values.begin(), values.end(), [](int a, int b) {
        return Brightness(EgaColour(a)) < Brightness(EgaColour(b));
    });
    EgaRegisters registers{};
    std::copy(values.begin(), values.end(), registers.begin());
    return registers;
}

// Boxes are index ranges into a copy of all pixels. nth_element reorders that copy in place, so
// each box's pixels stay contiguous.
std::vector<Rgb6> MedianCutPalette(const FloatImage& image, int count) {
    std::vector<Colour> colours = image.pixels;
    struct Box {
        std::size_t begin, end;
    };
    std::vector<Box> boxes{{0, colours.size()}};
    // Returns the spread of the component with the largest range and sets axis to it. The starting
    // low of 1 and high of 0 take components to be in 0–1.
    auto widest = [&](const Box& box, int& axis) {
        float widestRange = -1;
        for (int k = 0; k < 3; ++k) {
            float low = 1, high = 0;
            for (std::size_t i = box.begin; i < box.end; ++i) {
                low = std::min(low, colours[i][k]);
                high = std::max(high, colours[i][k]);
            }
            if (high - low > widestRange) {
                widestRange = high - low;
                axis = k;
            }
        }
        return widestRange;
    };
    while (static_cast<int>(boxes.size()) < count) {
        // Split the box with the widest spread, weighted by how many pixels it holds.
        int chosen = -1, chosenAxis = 0;
        float chosenScore = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            int axis = 0;
            const float range = widest(boxes[b], axis);
            // The range is weighted by the square root of the pixel count, so a big box of
            // moderate spread can beat a small wide one. Example: range 0.5 over 100 pixels scores
            // 5, while range 0.9 over 4 pixels scores 1.8.
            const float score =
                range * std::sqrt(static_cast<float>(boxes[b].end - boxes[b].begin));
            if (boxes[b].end - boxes[b].begin >= 2 && range > 0 && score > chosenScore) {
                chosen = static_cast<int>(b);
                chosenScore = score;
                chosenAxis = axis;
            }
        }
        // When no box has at least 2 pixels and a nonzero range, splitting stops early. A
        // single-colour picture, for example, keeps one box.
        if (chosen < 0) break;
        Box& box = boxes[chosen];
        // The lower half stays in the box and the upper half is appended as a new box. Example: a
        // box covering indices 0 to 7 has middle 3 and splits into [0,3) and [3,7).
        const std::size_t middle = box.begin + (box.end - box.begin) / 2;
        std::nth_element(
            colours.begin() + box.begin, colours.begin() + middle, colours.begin() + box.end,
            [&](const Colour& a, const Colour& b) { return a[chosenAxis] < b[chosenAxis]; });
        const Box upper{middle, box.end};
        box.end = middle;
        boxes.push_back(upper);
    }
    std::vector<Rgb6> palette;
    for (const Box& box : boxes) {
        double sum[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (int k = 0; k < 3; ++k) sum[k] += colours[i][k];
        }
        // The max with 1 keeps an empty box from dividing by zero, and such a box averages to
        // black.
        const double n = static_cast<double>(std::max<std::size_t>(1, box.end - box.begin));
        Rgb6 c;
        for (int k = 0; k < 3; ++k) {
            // Example: an average of 0.5 becomes 31.5 and rounds to 32.
            c[k] = static_cast<std::uint8_t>(std::lround(std::clamp(sum[k] / n, 0.0, 1.0) * 63));
        }
        palette.push_back(c);
    }
    while (static_cast<int>(palette.size()) < count) palette.push_back({0, 0, 0});
    std::stable_sort(palette.begin(), palette.end(),
                     [](const Rgb6& a, const Rgb6& b) { return Brightness(a) < Brightness(b); });
    return palette;
}

}  // namespace samples
