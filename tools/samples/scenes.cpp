/*
 * Draws the sample scenes procedurally as float colours. Each scene is a function from scene
 * coordinates (x 0 to 4/3 across, y 0 to 1 down) to a colour, sampled by Render four times per
 * pixel. In DrawSpheres and DrawLandscapeIn, later layers overwrite earlier ones. The landscape
 * either fills the 4:3 screen or keeps square pixels for the photo.
 */
#include "scenes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace samples {

namespace {

constexpr float Pi = 3.14159265f;

Colour Mix(const Colour& a, const Colour& b, float t) {
    // t is clamped, so Mix never extrapolates past either colour.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

Colour Scale(const Colour& c, float f) {
    return {c[0] * f, c[1] * f, c[2] * f};
}

Colour Clamp(const Colour& c) {
    return {std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f),
            std::clamp(c[2], 0.0f, 1.0f)};
}

// Hue from 0 to 1 around the colour wheel, full saturation and value.
Colour Hue(float h) {
    // h is wrapped into [0,1) and scaled by 6: the integer part picks a sixth of the wheel and the
    // fraction ramps one component. Example: 0.25 gives 1.5, case 1 with f 0.5, which is (0.5, 1,
    // 0). Example: -0.25 wraps to 0.75, gives 4.5 and returns (0.5, 0, 1).
    h = (h - std::floor(h)) * 6.0f;
    const float f = h - std::floor(h);
    switch (static_cast<int>(h)) {
        case 0:
            return {1, f, 0};
        case 1:
            return {1 - f, 1, 0};
        case 2:
            return {0, 1, f};
        case 3:
            return {0, 1 - f, 1};
        case 4:
            return {f, 0, 1};
        default:
            return {1, 0, 1 - f};
    }
}

// How a picture's pixels map onto the scene, whose 4:3 screen spans x from 0 to 4/3 and y
// from 0 to 1.
enum class Frame {
    Screen,  // the picture fills the 4:3 screen, whatever its pixels' shape
    Square,  // square pixels, the scene's height filled and its middle kept, more or less of
             // its sides shown as the picture is wider or narrower than 4:3
};

// Renders `shade` with 2x2 samples per pixel.
FloatImage Render(int width, int height, Frame frame,
                  const std::function<Colour(float, float)>& shade) {
    // With Screen the span is 4/3 whatever the pixel count, so 640x350 shows the same scene as
    // 640x480 with taller pixels. With Square, 1280x720 spans 16/9 ≈ 1.778 and leftX ≈ -0.222, so
    // about 0.22 beyond each side of the screen is shown.
    const float spanX = frame == Frame::Screen
                            ? 4.0f / 3.0f
                            : static_cast<float>(width) / static_cast<float>(height);
    const float leftX = (4.0f / 3.0f - spanX) / 2;
    FloatImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour sum{0, 0, 0};
            for (int s = 0; s < 4; ++s) {
                // Subsamples sit at a quarter and three quarters of the pixel on each axis. Each
                // is clamped before it is averaged.
                const float sx = leftX + (x + 0.25f + 0.5f * (s & 1)) / width * spanX;
                const float sy = (y + 0.25f + 0.5f * (s >> 1)) / height;
                const Colour c = Clamp(shade(sx, sy));
                for (int k = 0; k < 3; ++k) sum[k] += c[k] / 4;
            }
            image.At(x, y) = sum;
        }
    }
    return image;
}

struct Sphere {
    float x, y, radius;
    Colour colour;
};

struct Ring {
    float x, y, inner, outer, hueTurn;
};

}  // namespace

FloatImage DrawSpheres(int width, int height) {
    static const Sphere spheres[] = {
        {0.36f, 0.40f, 0.22f, {0.90f, 0.20f, 0.15f}},
        {0.86f, 0.30f, 0.16f, {0.20f, 0.75f, 0.30f}},
        {1.08f, 0.72f, 0.19f, {0.25f, 0.35f, 0.95f}},
        {0.60f, 0.78f, 0.12f, {0.95f, 0.85f, 0.20f}},
    };
    static const Ring rings[] = {
        {0.30f, 0.78f, 0.10f, 0.17f, 0.0f},
        {1.12f, 0.18f, 0.07f, 0.12f, 0.5f},
    };
    // The light vector has length about 0.997. Its dot product with a sphere's surface normal
    // gives the diffuse term.
    const float lx = -0.45f, ly = -0.55f, lz = 0.70f;  // light from the upper left
    return Render(width, height, Frame::Screen, [&](float x, float y) {
        // Background: violet to teal along the diagonal, a warm glow in the middle.
        Colour c = Mix({0.25f, 0.05f, 0.35f}, {0.05f, 0.45f, 0.50f}, (x * 0.75f + y) / 1.9f);
        const float glow = std::exp(-((x - 0.67f) * (x - 0.67f) + (y - 0.5f) * (y - 0.5f)) * 6);
        c = Mix(c, {0.95f, 0.60f, 0.35f}, glow * 0.45f);
        for (const Ring& ring : rings) {
            const float dx = x - ring.x, dy = y - ring.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d >= ring.inner && d <= ring.outer) {
                // atan2 / 2π runs from -0.5 to 0.5 and Hue wraps it, so each ring goes once around
                // the wheel. hueTurn rotates where the wheel starts.
                const float angle = std::atan2(dy, dx) / (2 * Pi);
                c = Hue(angle + ring.hueTurn);
            }
        }
        for (const Sphere& s : spheres) {
            // Coordinates are in radius units, so d2 > 1 is outside the disc and (dx, dy, dz) is
            // the unit surface normal.
            const float dx = (x - s.x) / s.radius, dy = (y - s.y) / s.radius;
            const float d2 = dx * dx + dy * dy;
            if (d2 > 1) continue;
            const float dz = std::sqrt(1 - d2);
            const float diffuse = std::max(0.0f, dx * lx + dy * ly + dz * lz);
            // The power of 40 keeps the highlight tight. For example, a base of 0.95 gives only
            // about 0.13.
            const float highlight = std::pow(std::max(0.0f, dz * 0.9f + diffuse * 0.1f), 40.0f);
            // The 0.15 floor keeps the side facing away from the light from going black.
            c = Scale(s.colour, 0.15f + 0.85f * diffuse);
            c = Mix(c, {1, 1, 1}, highlight * 0.8f);
        }
        return c;
    });
}

namespace {

FloatImage DrawLandscapeIn(int width, int height, Frame frame) {
    const float horizon = 0.58f;
    const float sunX = 0.95f, sunY = 0.40f;
    auto farRidge = [](float x) {
        return 0.44f + 0.05f * std::sin(7 * x + 1) + 0.03f * std::sin(17 * x + 2) +
               0.012f * std::sin(43 * x);
    };
    auto nearHill = [](float x) {
        return 0.53f + 0.035f * std::sin(4 * x + 2.5f) + 0.015f * std::sin(13 * x);
    };
    auto meadow = [](float x) { return 0.80f + 0.03f * std::sin(3 * x + 0.7f); };
    auto sky = [&](float x, float y) {
        const Colour top{0.10f, 0.15f, 0.45f}, middle{0.55f, 0.45f, 0.75f},
            low{1.00f, 0.60f, 0.35f};
        // The sky goes from top to middle over y 0 to 0.3 and from middle to low down to the
        // horizon. Below the horizon, t passes 1 and stays at the low colour.
        Colour c =
            y < 0.3f ? Mix(top, middle, y / 0.3f) : Mix(middle, low, (y - 0.3f) / (horizon - 0.3f));
        const float d2 = (x - sunX) * (x - sunX) + (y - sunY) * (y - sunY);
        c = Mix(c, {1.0f, 0.85f, 0.55f}, std::exp(-d2 * 40) * 0.8f);
        // A solid sun disc of radius 0.055 inside a glow that falls off as exp(-40 d²).
        if (d2 < 0.055f * 0.055f) c = {1.0f, 0.95f, 0.75f};
        return c;
    };
    // A pine: a dark triangle on a short trunk; `base` is where the trunk meets the ground.
    auto pine = [](float x, float y, float px, float base, float size, Colour& c) {
        const float top = base - size;
        const float crownBottom = base - size * 0.18f;
        if (y >= top && y <= crownBottom) {
            // The crown widens from nothing at its top to 0.32 × size at its bottom. The trunk's
            // half-width is 0.04 × size.
            const float half = (y - top) / (crownBottom - top) * size * 0.32f;
            if (std::fabs(x - px) <= half) {
                // side runs from -1 at the left edge to 1 at the right, so the left half takes the
                // lighter green.
                const float side = (x - px) / (half + 1e-4f);
                c = Mix({0.05f, 0.25f, 0.10f}, {0.15f, 0.45f, 0.15f}, 0.5f - side * 0.5f);
            }
        } else if (y > crownBottom && y <= base && std::fabs(x - px) <= size * 0.04f) {
            c = {0.35f, 0.22f, 0.10f};
        }
    };
    return Render(width, height, frame, [&](float x, float y) {
        Colour c = sky(x, y);
        if (y > farRidge(x)) {
            // Far mountains fade into the haze towards their foot.
            const float t = (y - farRidge(x)) / 0.15f;
            c = Mix({0.35f, 0.30f, 0.55f}, {0.70f, 0.50f, 0.60f}, t);
            // Snow caps are drawn only where the ridge rises above 0.42 (a smaller y is higher),
            // covering its top 0.015.
            if (y < farRidge(x) + 0.015f && farRidge(x) < 0.42f) c = {0.95f, 0.95f, 1.0f};
        }
        if (y > nearHill(x)) {
            const float t = (y - nearHill(x)) / 0.2f;
            c = Mix({0.20f, 0.45f, 0.15f}, {0.08f, 0.28f, 0.10f}, t);
        }
        if (y > 0.66f) {
            // The lake mirrors the sky, darker, broken by ripples.
            const float mirrored = 0.66f - (y - 0.66f) * 2.2f;
            const float ripple = 0.5f + 0.5f * std::sin(y * 260 + std::sin(x * 9) * 2);
            c = Scale(sky(x, std::max(0.0f, mirrored)), 0.70f + 0.15f * ripple);
            // The lake darkens towards blue as y passes 0.66, fully so by about y = 0.99.
            c = Mix(c, {0.10f, 0.20f, 0.35f}, (y - 0.66f) * 3);
        }
        if (y > meadow(x)) {
            const float t = (y - meadow(x)) / (1 - meadow(x));
            c = Mix({0.45f, 0.65f, 0.20f}, {0.15f, 0.35f, 0.08f}, t);
            c = Scale(c, 0.9f + 0.1f * std::sin(x * 120 + y * 40));
        }
        static const float pines[][2] = {{0.12f, 0.09f}, {0.20f, 0.12f}, {0.31f, 0.08f},
                                         {1.18f, 0.11f}, {1.26f, 0.14f}, {0.70f, 0.06f}};
        // Each pine stands 0.02 below the near hill's line at its x. Pines are drawn last, so they
        // cover every layer.
        for (const auto& p : pines) pine(x, y, p[0], nearHill(p[0]) + 0.02f, p[1], c);
        return c;
    });
}

}  // namespace

// Fills the 4:3 screen whatever the pixel shape, as the captures and GIFs need.
FloatImage DrawLandscape(int width, int height) {
    return DrawLandscapeIn(width, height, Frame::Screen);
}

// Square pixels, with more or less of the sides shown as the size is wider or narrower than 4:3.
FloatImage DrawLandscapePhoto(int width, int height) {
    return DrawLandscapeIn(width, height, Frame::Square);
}

}  // namespace samples
