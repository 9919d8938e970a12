/*
 * Checks that RenderScreen turns a headless Machine's state into an RGB ScreenImage. Text mode
 * uses the fixed 16-colour table with glyphs, blink and cursor; the linear and planar graphics
 * modes go through the colour registers, scaled from six bits to eight. Each test pokes cells,
 * pixels or registers, renders into the fixture's image and reads pixels back with At. The file
 * also checks Scale6To8's rounding and the whole-number window scale chosen for a display size.
 */
#include "host/screen_render.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "host/font.h"
#include "host/machine.h"

namespace {

using host::BlinkPhase;
using host::Cell;
using host::Machine;
using host::ScreenImage;
using host::VideoMode;

struct Rgb {
    int r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Only the first three bytes at Pixel(x, y) are read, as red, green and blue.
Rgb At(const ScreenImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return Rgb{p[0], p[1], p[2]};
}

// The CGA/VGA text colours as 8-bit values, written out from the hardware's 0/55/AA/FF levels.
constexpr std::array<Rgb, 16> TextColours = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// The tests treat this character's glyph as lit in every pixel, so its cell shows nothing but its
// foreground.
constexpr std::uint8_t FullBlock = 0xdb;

class ScreenRender : public ::testing::Test {
  protected:
    host::HeadlessBackend backend;
    Machine m{backend};
    std::unique_ptr<ScreenImage> image = std::make_unique<ScreenImage>();

    void Render(BlinkPhase phase = {}) { host::RenderScreen(m, phase, *image); }
};

TEST(ScaleSixBits, RoundsToTheNearestEightBitLevel) {
    const struct {
        int in, out;
    } cases[] = {{0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(host::Scale6To8(static_cast<std::uint8_t>(c.in)), c.out) << c.in;
}

TEST_F(ScreenRender, TextCellsUseForegroundAndBackgroundOfTheirAttribute) {
    // Every foreground over a few backgrounds: a full block shows the foreground, a blank the
    // background, in exactly the 8x16 pixels of its cell.
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg : {0, 1, 6, 7}) {
            // Background in the high nibble, foreground in the low one: bg 1 and fg 14 give 0x1e.
            const auto attr = static_cast<std::uint8_t>(bg << 4 | fg);
            m.PokeCell(4, fg + 1, Cell{FullBlock, attr});
            m.PokeCell(5, fg + 1, Cell{' ', attr});
            Render();
            ASSERT_EQ(image->Width, 640);
            ASSERT_EQ(image->Height, 400);
            // Rows and columns are 1-based, so cell (4, fg + 1) starts at pixel (fg * 8, 48); the
            // blank cell below it starts at y 64.
            const int x = fg * 8, y = 3 * 16;
            EXPECT_EQ(At(*image, x, y), TextColours[fg]) << "fg " << fg << " bg " << bg;
            EXPECT_EQ(At(*image, x + 7, y + 15), TextColours[fg]) << "fg " << fg << " bg " << bg;
            EXPECT_EQ(At(*image, x + 3, y + 16), TextColours[bg]) << "fg " << fg << " bg " << bg;
            EXPECT_EQ(At(*image, x + 7, y + 31), TextColours[bg]) << "fg " << fg << " bg " << bg;
        }
    }
}

TEST_F(ScreenRender, GlyphBitsMapLeftmostBitToLeftmostPixel) {
    m.PokeCell(10, 40, Cell{'F', 0x0e});
    Render();
    const std::uint8_t* glyph = host::Glyph8x16('F');
    int lit = 0;
    for (int line = 0; line < 16; ++line) {
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 7 (0x80) is the leftmost pixel, so the mask shifts right as bit counts up.
            const bool set = (glyph[line] & (0x80 >> bit)) != 0;
            lit += set;
            // Cell (10, 40) has its top-left pixel at (39 * 8, 9 * 16) = (312, 144).
            EXPECT_EQ(At(*image, 39 * 8 + bit, 9 * 16 + line),
                      set ? TextColours[14] : TextColours[0])
                << "line " << line << " bit " << bit;
        }
    }
    EXPECT_GT(lit, 10);  // an 'F' that drew nothing would pass the loop above
}

TEST_F(ScreenRender, BlinkingCellsShowOnlyInTheVisibleHalfOfTheCycle) {
    // Attribute bit 7 marks blinking, bits 4-6 the background and the low nibble the foreground:
    // 0x9e is blinking yellow (14) on blue (1).
    m.PokeCell(23, 30, Cell{FullBlock, 0x8e});  // blinking yellow
    m.PokeCell(23, 31, Cell{FullBlock, 0x0e});  // steady yellow
    m.PokeCell(23, 32, Cell{FullBlock, 0x9e});  // blinking yellow on blue
    const int y = 22 * 16 + 5;

    // The first BlinkPhase member governs blinking cells; the cursor test drives the cursor with
    // the second.
    Render(BlinkPhase{true, true});
    EXPECT_EQ(At(*image, 29 * 8, y), TextColours[14]);
    EXPECT_EQ(At(*image, 30 * 8, y), TextColours[14]);
    EXPECT_EQ(At(*image, 31 * 8, y), TextColours[14]);

    // Hidden, a blinking cell shows its background, which is black for 0x8e and blue for 0x9e.
    Render(BlinkPhase{false, true});
    EXPECT_EQ(At(*image, 29 * 8, y), TextColours[0]);
    EXPECT_EQ(At(*image, 30 * 8, y), TextColours[14]);
    EXPECT_EQ(At(*image, 31 * 8, y), TextColours[1]);  // the background stays
}

TEST_F(ScreenRender, CursorCoversItsScanLinesInTheCellForeground) {
    m.PokeCell(16, 31, Cell{' ', 0x0f});
    m.Locate(16, 31);
    // The cursor cell (16, 31) starts at pixel (240, 240).
    const int x = 30 * 8, y = 15 * 16;
    const struct {
        int start, end;
        bool visible;
        bool phase;
    } cases[] = {
        {13, 14, true, true}, {0, 14, true, true},  {0, 14, false, true},
        {0, 14, true, false}, {14, 13, true, true},  // start after end: no cursor
    };
    for (const auto& c : cases) {
        m.SetCursorShape(c.start, c.end);
        m.SetCursorVisible(c.visible);
        Render(BlinkPhase{true, c.phase});
        for (int line = 0; line < 16; ++line) {
            // A scan line is lit only when the cursor is visible, its phase is on and start <=
            // line <= end; it takes the cell's foreground, white for 0x0f.
            const bool lit = c.visible && c.phase && line >= c.start && line <= c.end;
            EXPECT_EQ(At(*image, x + 4, y + line), lit ? TextColours[15] : TextColours[0])
                << "shape " << c.start << ".." << c.end << " visible " << c.visible << " phase "
                << c.phase << " line " << line;
        }
        // x + 12 lies in the next cell, so the cursor must not spill past its own 8 columns.
        EXPECT_EQ(At(*image, x + 12, y + 14), TextColours[0]) << "the next cell stays blank";
    }
}

TEST_F(ScreenRender, TextModeIgnoresColourRegisters) {
    m.PokeCell(1, 1, Cell{FullBlock, 0x02});
    m.SetDac(2, host::Rgb6{63, 0, 0});
    Render();
    // Register 2 is now red, yet text keeps the fixed table's green.
    EXPECT_EQ(At(*image, 0, 0), TextColours[2]);
}

TEST_F(ScreenRender, LinearModeGoesThroughTheColourRegisters) {
    ASSERT_TRUE(m.SetMode(VideoMode::Linear320x200));
    m.Linear()[0] = 200;
    // One byte per pixel, row-major: 199 * 320 + 319 is the bottom-right pixel.
    m.Linear()[199 * 320 + 319] = 200;
    m.Linear()[100 * 320 + 160] = 17;
    m.SetDac(200, host::Rgb6{63, 32, 0});
    m.SetDac(17, host::Rgb6{0, 0, 21});
    Render();
    ASSERT_EQ(image->Width, 320);
    ASSERT_EQ(image->Height, 200);
    // Register 200 holds (63, 32, 0), which Scale6To8 makes (255, 130, 0).
    EXPECT_EQ(At(*image, 0, 0), (Rgb{255, 130, 0}));
    EXPECT_EQ(At(*image, 319, 199), (Rgb{255, 130, 0}));
    EXPECT_EQ(At(*image, 160, 100), (Rgb{0, 0, 85}));
    EXPECT_EQ(At(*image, 1, 0), (Rgb{0, 0, 0}));

    // A register change alone recolours every pixel of that value.
    m.SetDac(200, host::Rgb6{0, 63, 63});
    Render();
    EXPECT_EQ(At(*image, 0, 0), (Rgb{0, 255, 255}));
    EXPECT_EQ(At(*image, 319, 199), (Rgb{0, 255, 255}));
    EXPECT_EQ(At(*image, 160, 100), (Rgb{0, 0, 85}));
}

TEST_F(ScreenRender, PlanarModeGoesThroughTheFirstSixteenRegisters) {
    ASSERT_TRUE(m.SetMode(VideoMode::Planar640x480));
    // Each 40-pixel span of the bottom row gets colour x / 40, so 0 through 15.
    for (int x = 0; x < 640; ++x) m.SetPlanarPixel(x, 479, static_cast<std::uint8_t>(x / 40));
    Render();
    ASSERT_EQ(image->Width, 640);
    ASSERT_EQ(image->Height, 480);
    // Before any register is set, the first sixteen render as the text colours.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(At(*image, c * 40 + 20, 479), TextColours[c]) << c;

    m.SetDac(3, host::Rgb6{63, 63, 0});
    Render();
    EXPECT_EQ(At(*image, 3 * 40, 479), (Rgb{255, 255, 0}));
    EXPECT_EQ(At(*image, 3 * 40 + 39, 479), (Rgb{255, 255, 0}));
    // Pixel 160 is the first of colour 4's span, which register 3 does not touch.
    EXPECT_EQ(At(*image, 4 * 40, 479), TextColours[4]);
}

TEST_F(ScreenRender, GraphicsTextIsDrawnInItsRegister) {
    ASSERT_TRUE(m.SetMode(VideoMode::Linear320x200));
    m.SetColour(77);
    // Text cells in 320x200 are 8 pixels high, so row 25 starts at y 192.
    m.Locate(25, 1);
    m.Print("\xdb");
    // The register is set after printing, so the pixel keeps index 77 and gets its colour only at
    // render time.
    m.SetDac(77, host::Rgb6{63, 0, 63});
    Render();
    EXPECT_EQ(At(*image, 3, 24 * 8 + 3), (Rgb{255, 0, 255}));
}

}  // namespace

namespace {

// The cases agree with fitting 640x480 into 80% of each side: 1920x1200 allows 960 rows, so scale
// 2, while 1920x1080 allows 864, so scale 1. Displays too small even for scale 1, such as 320x200,
// still get 1.
TEST(WindowScale, LargestWholeMultipleWithinAboutEightyPercentOfTheDisplay) {
    const struct {
        int width, height, scale;
    } cases[] = {
        {800, 600, 1},   {1024, 768, 1},  {1600, 1200, 2}, {1920, 1080, 1}, {1920, 1200, 2},
        {2560, 1440, 2}, {3840, 2160, 3}, {640, 480, 1},   {320, 200, 1},   {5120, 2880, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::WindowScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    }
}

}  // namespace
