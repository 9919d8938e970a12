// prepare_quality ORIGINAL CANDIDATE: how close a picture made from ORIGINAL (a prepared GIF,
// the PNG export of a result) comes to it, as a person sees the two side by side. The reference is
// ORIGINAL resampled to the GIF's size in linear light with the best filter at hand
// (stb_image_resize's Mitchell, from the full-size decode); both pictures are then blurred a little
// (a Gaussian of 1 pixel in linear light, the way the eye merges a dither at a normal distance) and
// compared pixel by pixel in CIEDE2000. Prints the mean difference and, unblurred, the PSNR in dB.
#include <stb_image_resize.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "colour_space.h"
#include "export/file_access.h"
#include "picture_decoding.h"

namespace {

using prepare::Lab;
using Linear = std::vector<std::array<float, 3>>;

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Any picture huewarp-prepare reads, at its full size.
prepare::RgbaPicture Decode(const char* path) {
    try {
        return prepare::DecodePicture(tools::ReadWholeFile(path),
                                      [](prepare::PixelSize seen) { return seen; })
            .picture;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "prepare_quality: %s: %s\n", path, error.what());
        std::exit(1);
    }
}

// A GIF or the PNG export of a result, as 8-bit RGB.
Rgb ReadPicture(const char* path) {
    const prepare::RgbaPicture picture = Decode(path);
    Rgb out{picture.width, picture.height, {}};
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        out.rgb.insert(out.rgb.end(), {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]});
    }
    return out;
}

Linear ToLinear(const Rgb& picture) {
    Linear linear(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < linear.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            linear[i][k] = prepare::SrgbToLinear(picture.rgb[3 * i + k]);
        }
    }
    return linear;
}

// A Gaussian of sigma 1 pixel, along rows then columns, edges held.
Linear Blurred(const Linear& in, int width, int height) {
    static const float Weights[] = {0.0545f, 0.2442f, 0.4026f, 0.2442f, 0.0545f};
    auto pass = [&](const Linear& from, bool alongRows) {
        Linear to(from.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::array<float, 3> sum{};
                for (int t = -2; t <= 2; ++t) {
                    const int sx = alongRows ? std::clamp(x + t, 0, width - 1) : x;
                    const int sy = alongRows ? y : std::clamp(y + t, 0, height - 1);
                    const auto& c = from[static_cast<std::size_t>(sy) * width + sx];
                    for (std::size_t k = 0; k < 3; ++k) sum[k] += Weights[t + 2] * c[k];
                }
                to[static_cast<std::size_t>(y) * width + x] = sum;
            }
        }
        return to;
    };
    return pass(pass(in, true), false);
}

Lab LabOf(const std::array<float, 3>& linear) {
    return prepare::SrgbToLab(prepare::LinearToSrgb(linear[0]), prepare::LinearToSrgb(linear[1]),
                              prepare::LinearToSrgb(linear[2]));
}

// CIEDE2000 (Sharma, Wu and Dalal's formulation), kL = kC = kH = 1.
double DeltaE2000(const Lab& a, const Lab& b) {
    constexpr double Pi = 3.14159265358979323846;
    auto degrees = [](double r) { return r * 180 / Pi; };
    auto radians = [](double d) { return d * Pi / 180; };
    const double c1 = std::hypot(a[1], a[2]);
    const double c2 = std::hypot(b[1], b[2]);
    const double cMean = (c1 + c2) / 2;
    const double g =
        0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + std::pow(25, 7))));
    const double a1 = (1 + g) * a[1];
    const double a2 = (1 + g) * b[1];
    const double c1p = std::hypot(a1, a[2]);
    const double c2p = std::hypot(a2, b[2]);
    auto hue = [&](double x, double y) {
        if (x == 0 && y == 0) return 0.0;
        const double h = degrees(std::atan2(y, x));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(a1, a[2]);
    const double h2 = hue(a2, b[2]);
    const double dL = b[0] - a[0];
    const double dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));
    const double lMean = (a[0] + b[0]) / 2;
    const double cpMean = (c1p + c2p) / 2;
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) <= 180) {
            hMean = (h1 + h2) / 2;
        } else {
            hMean = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
        }
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) +
                     0.24 * std::cos(radians(2 * hMean)) + 0.32 * std::cos(radians(3 * hMean + 6)) -
                     0.20 * std::cos(radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cpMean, 7) / (std::pow(cpMean, 7) + std::pow(25, 7)));
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    const double rt = -std::sin(radians(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: prepare_quality ORIGINAL CANDIDATE\n", stderr);
        return 2;
    }
    const Rgb candidate = ReadPicture(argv[2]);
    const prepare::RgbaPicture original = Decode(argv[1]);
    Rgb reference{candidate.width, candidate.height,
                  std::vector<std::uint8_t>(candidate.rgb.size() / 3 * 4)};
    stbir_resize_uint8_srgb(original.rgba.data(), original.width, original.height, 0,
                            reference.rgb.data(), reference.width, reference.height, 0, 4, 3, 0);
    // RGBA to RGB.
    for (std::size_t i = 0; i < reference.rgb.size() / 4; ++i) {
        for (std::size_t k = 0; k < 3; ++k) reference.rgb[3 * i + k] = reference.rgb[4 * i + k];
    }
    reference.rgb.resize(candidate.rgb.size());

    double squares = 0;
    for (std::size_t i = 0; i < candidate.rgb.size(); ++i) {
        const double d = static_cast<double>(candidate.rgb[i]) - reference.rgb[i];
        squares += d * d;
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / candidate.rgb.size()));
    const Linear a = Blurred(ToLinear(reference), candidate.width, candidate.height);
    const Linear b = Blurred(ToLinear(candidate), candidate.width, candidate.height);
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += DeltaE2000(LabOf(a[i]), LabOf(b[i]));
    std::printf("%.2f %.2f\n", sum / static_cast<double>(a.size()), psnr);
    return 0;
}
