/*
 * Turns the machine's visible state into an RGB ScreenImage. RenderScreen picks the drawing by
 * video mode and sets Width and Height on each call, inside the fixed-size Rgb buffer. Text is
 * drawn cell by cell from 8x16 glyphs in the 16 standard colours, then the cursor is laid over it.
 * The graphics modes map each pixel byte through the 256 colour registers, each converted to 8
 * bits first.
 */
#include "host/screen_render.h"

#include "host/font.h"
#include "host/machine.h"

namespace host {

namespace {

struct Rgb8 {
    std::uint8_t r, g, b;
};

// Each 6-bit component is scaled and rounded, e.g. 63 gives 255 and 32 gives (32*255+31)/63 = 130.
Rgb8 ToRgb8(Rgb6 c) {
    return Rgb8{Scale6To8(c.R), Scale6To8(c.G), Scale6To8(c.B)};
}

void Put(std::uint8_t* p, Rgb8 c) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void RenderText(const Machine& m, BlinkPhase phase, ScreenImage& image) {
    constexpr int cellW = 8, cellH = 16;
    image.Width = Machine::TextCols * cellW;
    image.Height = Machine::TextRows * cellH;
    std::array<Rgb8, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = ToRgb8(StandardColour(i));

    for (int row = 1; row <= Machine::TextRows; ++row) {
        for (int col = 1; col <= Machine::TextCols; ++col) {
            const Cell cell = m.CellAt(row, col);
            // Only bits 4-6 choose the background, so there are eight backgrounds; bit 7 marks
            // blinking. For Attr 0x9E the background is 1, the foreground 14, and the cell blinks.
            const Rgb8 bg = colours[(cell.Attr >> 4) & 7];
            const bool hidden = (cell.Attr & 0x80) != 0 && !phase.TextVisible;
            // A blinking cell in its hidden half is drawn all in its background colour.
            const Rgb8 fg = hidden ? bg : colours[cell.Attr & 15];
            const std::uint8_t* glyph = Glyph8x16(cell.Ch);
            for (int line = 0; line < cellH; ++line) {
                std::uint8_t* p =
                    &image.Rgb[(((row - 1) * cellH + line) * image.Width + (col - 1) * cellW) * 3];
                const std::uint8_t bits = glyph[line];
                // Bit 7 of a glyph byte is the leftmost pixel of the line.
                for (int bit = 0; bit < cellW; ++bit, p += 3)
                    Put(p, (bits & (0x80 >> bit)) ? fg : bg);
            }
        }
    }

    // The hardware cursor takes the foreground colour of the cell under it.
    const int row = m.CursorRow(), col = m.CursorCol();
    // The cursor is drawn after every cell, so it covers the glyph beneath it.
    if (!m.CursorVisible() || !phase.CursorVisible) return;
    if (row < 1 || row > Machine::TextRows || col < 1 || col > Machine::TextCols) return;
    // Start and end lines are clamped to 0..15; a start after the end draws nothing.
    const int first = m.CursorStartLine() < 0 ? 0 : m.CursorStartLine();
    const int last = m.CursorEndLine() > cellH - 1 ? cellH - 1 : m.CursorEndLine();
    const Rgb8 fg = colours[m.CellAt(row, col).Attr & 15];
    for (int line = first; line <= last; ++line) {
        std::uint8_t* p =
            &image.Rgb[(((row - 1) * cellH + line) * image.Width + (col - 1) * cellW) * 3];
        for (int bit = 0; bit < cellW; ++bit, p += 3) Put(p, fg);
    }
}

void RenderIndexed(const Machine& m, const std::uint8_t* pixels, int width, int height,
                   ScreenImage& image) {
    image.Width = width;
    image.Height = height;
    std::array<Rgb8, 256> colours{};
    for (int i = 0; i < 256; ++i) colours[i] = ToRgb8(m.Dac(i));
    std::uint8_t* p = image.Rgb.data();
    // One palette index per pixel, top row first, like Rgb.
    for (int i = 0; i < width * height; ++i, p += 3) Put(p, colours[pixels[i]]);
}

}  // namespace

void RenderScreen(const Machine& machine, BlinkPhase phase, ScreenImage& image) {
    switch (machine.Mode()) {
        case VideoMode::Text:
            RenderText(machine, phase, image);
            break;
        case VideoMode::Planar640x480:
            RenderIndexed(machine, machine.Planar(), Machine::PlanarWidth, Machine::PlanarHeight,
                          image);
            break;
        case VideoMode::Linear320x200:
            RenderIndexed(machine, machine.Linear(), Machine::LinearWidth, Machine::LinearHeight,
                          image);
            break;
    }
}

}  // namespace host
