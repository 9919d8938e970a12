/*
 * Builds the 64 EGA colours with their CIELAB values and chooses which of them a picture gets.
 * EgaColours makes the table once from the standard EGA table, and NearestEgaValue and
 * ChooseEgaValues measure against it in CIELAB. ChooseEgaValues keeps the wanted values without
 * duplicates, then greedily adds the colour that most lowers the pixel-weighted distance. It
 * measures over a 5-bit histogram of the picture, so each round costs in colour groups rather than
 * in pixels.
 */
#include "ega_choice.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "formats/ega_palette.h"

namespace prepare {

const std::array<EgaColour, 64>& EgaColours() {
    // A function-local static is built on the first call only, and every later call returns the
    // same table.
    static const std::array<EgaColour, 64> colours = [] {
        const auto table = formats::StandardEgaTable();
        std::array<EgaColour, 64> all{};
        for (std::size_t v = 0; v < all.size(); ++v) {
            // The table holds three bytes a value, in value order.
            const tools::Rgb6 rgb6{table[3 * v], table[3 * v + 1], table[3 * v + 2]};
            const std::array<std::uint8_t, 3> rgb8{tools::ExpandSixBit(rgb6[0]),
                                                   tools::ExpandSixBit(rgb6[1]),
                                                   tools::ExpandSixBit(rgb6[2])};
            all[v] = {rgb6, rgb8, SrgbToLab(rgb8[0], rgb8[1], rgb8[2])};
        }
        return all;
    }();
    return colours;
}

std::uint8_t NearestEgaValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const Lab lab = SrgbToLab(red, green, blue);
    const auto& ega = EgaColours();
    std::size_t best = 0;
    for (std::size_t v = 1; v < ega.size(); ++v) {
        // With a strict <, a tie keeps the lower value.
        if (SquaredLabDistance(lab, ega[v].lab) < SquaredLabDistance(lab, ega[best].lab)) best = v;
    }
    return static_cast<std::uint8_t>(best);
}

namespace {

// The picture's colours gathered at 5 bits a component: each group's mean colour and how many
// pixels it has (a picture of a few flat colours keeps them exactly).
struct ColourCount {
    Lab lab;
    double pixels;
};

std::vector<ColourCount> Histogram(const RgbaPicture& picture) {
    struct Sum {
        std::array<std::int64_t, 3> rgb{};
        std::int64_t pixels = 0;
    };
    // Indexed by the group's 5-bit red, green and blue, so the histogram comes out in that
    // order whichever standard library built it: the gains summed over it then round alike in
    // the command and in the web page.
    std::vector<Sum> groups(1 << 15);
    // i + 3 < size skips a trailing partial pixel. Alpha, p[3], plays no part.
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        const std::uint8_t* p = &picture.rgba[i];
        // Five bits of each component make the index. For example, (255, 128, 0) gives 31 << 10 |
        // 16 << 5 | 0 = 32256.
        Sum& sum = groups[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)];
        for (std::size_t k = 0; k < 3; ++k) sum.rgb[k] += p[k];
        ++sum.pixels;
    }
    std::vector<ColourCount> histogram;
    for (const Sum& sum : groups) {
        if (sum.pixels == 0) continue;
        auto mean = [&sum](std::size_t k) {
            // Adding half the count before dividing rounds the mean to nearest. A sum of 301 over
            // 2 pixels gives (301 + 1) / 2 = 151.
            return static_cast<std::uint8_t>((sum.rgb[k] + sum.pixels / 2) / sum.pixels);
        };
        histogram.push_back(
            {SrgbToLab(mean(0), mean(1), mean(2)), static_cast<double>(sum.pixels)});
    }
    return histogram;
}

}  // namespace

std::vector<std::uint8_t> ChooseEgaValues(const RgbaPicture& picture,
                                          const std::vector<std::uint8_t>& wanted, int count) {
    std::vector<std::uint8_t> chosen;
    for (const std::uint8_t value : wanted) {
        if (std::find(chosen.begin(), chosen.end(), value) == chosen.end()) chosen.push_back(value);
    }
    // When more distinct colours are wanted than there are places, the first `count` are kept in
    // order of preference.
    if (static_cast<int>(chosen.size()) >= count) {
        chosen.resize(static_cast<std::size_t>(count));
        return chosen;
    }
    const std::vector<ColourCount> histogram = Histogram(picture);
    const auto& ega = EgaColours();
    // distance[c * 64 + v]: from histogram colour c to EGA colour v.
    std::vector<float> distance(histogram.size() * ega.size());
    for (std::size_t c = 0; c < histogram.size(); ++c) {
        for (std::size_t v = 0; v < ega.size(); ++v) {
            distance[c * ega.size() + v] = SquaredLabDistance(histogram[c].lab, ega[v].lab);
        }
    }
    // nearest[c] is the distance from group c to the closest colour chosen so far, updated by
    // `take` as each colour is added.
    std::vector<float> nearest(histogram.size(), std::numeric_limits<float>::max());
    auto take = [&](std::uint8_t value) {
        for (std::size_t c = 0; c < histogram.size(); ++c) {
            nearest[c] = std::min(nearest[c], distance[c * ega.size() + value]);
        }
    };
    for (const std::uint8_t value : chosen) take(value);
    while (static_cast<int>(chosen.size()) < count) {
        double bestGain = 0;
        int best = -1;
        for (std::size_t v = 0; v < ega.size(); ++v) {
            if (std::find(chosen.begin(), chosen.end(), v) != chosen.end()) continue;
            double gain = 0;
            for (std::size_t c = 0; c < histogram.size(); ++c) {
                // How much nearer colour v would bring group c. Only improvements count, weighted
                // by the group's pixels.
                const float closer = nearest[c] - distance[c * ega.size() + v];
                if (closer > 0) gain += closer * histogram[c].pixels;
            }
            // The strict > keeps ties on the lowest value and never picks a colour that gains
            // nothing.
            if (gain > bestGain) {
                bestGain = gain;
                best = static_cast<int>(v);
            }
        }
        // `best` stays -1 when no colour brings any group nearer, so fewer than `count` values can
        // come back.
        if (best < 0) break;
        chosen.push_back(static_cast<std::uint8_t>(best));
        take(static_cast<std::uint8_t>(best));
    }
    return chosen;
}

}  // namespace prepare
