/*
 * Wraps the machine's colour registers and planar pixel writes. Components are cut to their low
 * byte and indexes to 0-255, and palette tables are read as three bytes per register.
 */
#include "ui/display_primitives.h"

namespace ui {

namespace {
std::uint8_t LowByte(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
}  // namespace

void SetDacRegister(host::Machine& m, int index, int red, int green, int blue) {
    m.SetDac(index & 0xFF, host::Rgb6{LowByte(red), LowByte(green), LowByte(blue)});
}

void GetDacRegister(host::Machine& m, int index, int& red, int& green, int& blue) {
    const host::Rgb6 c = m.Dac(index & 0xFF);
    red = c.R;
    green = c.G;
    blue = c.B;
}

void SetDacTable(host::Machine& m, std::span<const std::uint8_t, 768> palette) {
    for (int i = 0; i < 256; ++i)
        SetDacRegister(m, i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

void SetLastEntryWhite(std::span<std::uint8_t> palette) {
    // A span shorter than 768 bytes gets only the bytes it has, so one under 766 bytes is left
    // unchanged.
    for (std::size_t i = 765; i < 768 && i < palette.size(); ++i) palette[i] = 63;
}

void PlotPlanarRow(host::Machine& m, int count, const std::uint8_t* pixels, int row) {
    // Rows off the screen draw nothing, and a count wider than the screen is cut to the planar
    // width.
    if (row < 0 || row >= host::Machine::PlanarHeight) return;
    if (count > host::Machine::PlanarWidth) count = host::Machine::PlanarWidth;
    for (int p = 0; p < count; ++p) m.SetPlanarPixel(p, row, pixels[p]);
}

}  // namespace ui
