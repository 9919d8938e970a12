#include "colour_space.h"

#include <algorithm>
#include <cmath>

namespace prepare {

static float ExactSrgbToLinear(double v) {
    return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

float SrgbToLinear(std::uint8_t value) {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = ExactSrgbToLinear(i / 255.0);
        return t;
    }();
    return table[value];
}

std::uint8_t LinearToSrgb(float linear) {
    const double v = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

namespace {

// The cube root by Newton's steps, in the four basic operations only, which round alike
// everywhere: the C libraries' cbrt do not (glibc's and the one the web page's build links
// differ in the last bit for half of all numbers), and the EGA colours chosen from these values
// must come out alike in the command and in the page. Started at or above the root, each step
// comes down towards it until rounding stops it.
double CubeRoot(double t) {
    double y = std::max(1.0, t);
    for (;;) {
        const double next = (2 * y + t / (y * y)) / 3;
        if (!(next < y)) return y;
        y = next;
    }
}

}  // namespace

Lab SrgbToLab(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const double r = SrgbToLinear(red);
    const double g = SrgbToLinear(green);
    const double b = SrgbToLinear(blue);
    // Linear sRGB to XYZ, relative to the D65 white.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? CubeRoot(t) : (24389.0 / 27.0 * t + 16) / 116;
    };
    const double fx = f(x);
    const double fy = f(y);
    const double fz = f(z);
    return {static_cast<float>(116 * fy - 16), static_cast<float>(500 * (fx - fy)),
            static_cast<float>(200 * (fy - fz))};
}

float SquaredLabDistance(const Lab& a, const Lab& b) {
    float sum = 0;
    for (std::size_t i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

}  // namespace prepare
