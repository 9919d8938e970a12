// What a person sees of the machine, as an RGB image: the window shows it, --dump-image saves it.
#pragma once
#include <array>
#include <cstdint>

namespace host {

class Machine;

// Text mode 640x400 (80x25 cells of 8x16), the 640x480 mode, the 320x200 mode at its own size.
struct ScreenImage {
    static constexpr int MaxWidth = 640;
    static constexpr int MaxHeight = 480;
    int Width = 0;
    int Height = 0;
    std::array<std::uint8_t, MaxWidth * MaxHeight * 3> Rgb{};  // top row first, R G B

    const std::uint8_t* Pixel(int x, int y) const { return &Rgb[(y * Width + x) * 3]; }
};

// Which half of the blink cycle to draw: blinking characters and the cursor show only in their
// visible half.
struct BlinkPhase {
    bool TextVisible = true;
    bool CursorVisible = true;
};

// Renders the current mode. Text uses the 16 standard text colours; both graphics modes go
// through the colour registers, so a register change recolours every pixel of that value.
void RenderScreen(const Machine& machine, BlinkPhase phase, ScreenImage& image);

// A 6-bit colour-register component as an 8-bit intensity, rounded.
constexpr std::uint8_t Scale6To8(std::uint8_t v) {
    return static_cast<std::uint8_t>(((v & 63) * 255 + 31) / 63);
}

// The whole multiple of a 640x480 (4:3) canvas a window opens at: the largest that fits in
// about 80% of a display of this size, at least 1.
constexpr int WindowScale(int displayWidth, int displayHeight) {
    int scale = 1;
    while (640 * (scale + 1) <= displayWidth * 8 / 10 &&
           480 * (scale + 1) <= displayHeight * 8 / 10) {
        ++scale;
    }
    return scale;
}

}  // namespace host
