/*
 * Drives the machine on a headless backend and checks its screen, colour registers and keyboard
 * input. Each test builds its own backend and Machine, so nothing carries over between tests.
 * Output goes through Locate and Print with one-based row and column and is read back through
 * CellAt, RowText and, in graphics modes, the pixel buffers and ShadowChar. Keys come from a
 * KeyScript queued by TypeAhead and are used up in order.
 */
#include "host/machine.h"

#include <gtest/gtest.h>

#include "host/font.h"
#include "host/host_exit.h"
#include "host/key_script.h"

namespace {

using host::Adapter;
using host::Machine;
using host::VideoMode;

TEST(Machine, PrintingWrapsAndScrollsTheTextWindow) {
    host::HeadlessBackend backend;
    Machine m(backend);
    m.SetTextWindow(1, 25);
    m.Locate(25, 79);
    m.Print("ab");  // fills the last two columns; the wrap waits for the next character
    EXPECT_EQ(m.CellAt(25, 80).Ch, 'b');
    m.Locate(1, 1);
    m.Print("top");
    m.Locate(25, 1);
    m.Print("bottom");
    m.NewLine();  // a line end on the last row scrolls
    // The scroll moves every row of the 1 to 25 window up one, so the last row's text lands on row
    // 24 and row 25 comes back blank with the cursor still on it.
    EXPECT_EQ(m.RowText(24).substr(0, 6), "bottom");
    EXPECT_EQ(m.RowText(25), std::string(80, ' '));
    EXPECT_EQ(m.CursorRow(), 25);
    EXPECT_NE(m.RowText(1).substr(0, 3), "top");
}

TEST(Machine, TextWindowLimitsScrolling) {
    host::HeadlessBackend backend;
    Machine m(backend);
    m.Locate(1, 1);
    m.Print("title");
    // Only rows 10 to 12 scroll now: the 'x' on row 12 moves up to row 11, and row 1 outside the
    // window keeps its text.
    m.SetTextWindow(10, 12);
    m.Locate(12, 1);
    m.Print("x");
    m.NewLine();
    EXPECT_EQ(m.RowText(1).substr(0, 5), "title");
    EXPECT_EQ(m.CellAt(11, 1).Ch, 'x');
}

// Only the Vga adapter accepts either graphics mode; text mode is accepted on all three adapters.
TEST(Machine, GraphicsSwitchDependsOnAdapter) {
    struct Case {
        Adapter adapter;
        bool linear;
        bool planar;
    } cases[] = {
        {Adapter::Vga, true, true}, {Adapter::Colour, false, false}, {Adapter::Mono, false, false}};
    for (const auto& c : cases) {
        host::HeadlessBackend backend(c.adapter);
        Machine m(backend);
        EXPECT_EQ(m.SetMode(VideoMode::Linear320x200), c.linear);
        EXPECT_EQ(m.SetMode(VideoMode::Planar640x480), c.planar);
        EXPECT_TRUE(m.SetMode(VideoMode::Text));
    }
}

TEST(Machine, GraphicsTextIsDrawnIntoPixelsAndShadowGrid) {
    host::HeadlessBackend backend;
    Machine m(backend);
    ASSERT_TRUE(m.SetMode(VideoMode::Linear320x200));
    // Eight-pixel glyphs on 320x200 give 40 columns, so cell (1, 2) covers x 8 to 15 and y 0 to 7,
    // the offset y * 320 + 8 + x checked below.
    EXPECT_EQ(m.GridRows(), 25);
    EXPECT_EQ(m.GridCols(), 40);
    m.SetColour(200);
    m.Locate(1, 2);
    m.Print("A");
    const std::uint8_t* glyph = host::Glyph8x8('A');
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = glyph[y] & (0x80 >> x);
            EXPECT_EQ(m.Linear()[y * 320 + 8 + x], on ? 200 : 0);
            lit += on;
        }
    // Guards against a blank glyph, with which the pixel loop would pass on an all-zero screen.
    EXPECT_GT(lit, 10);
    EXPECT_EQ(m.RowText(1).substr(0, 2), " A");

    ASSERT_TRUE(m.SetMode(VideoMode::Planar640x480));
    // Sixteen-pixel glyphs on 640x480 give 30 rows; cell (30, 80) starts at x = 79 * 8 = 632 and y
    // = 29 * 16 = 464.
    EXPECT_EQ(m.GridRows(), 30);
    m.SetColour(9);
    m.Locate(30, 80);
    m.Print("Z");
    const std::uint8_t* big = host::Glyph8x16('Z');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(m.PlanarPixel(632 + x, 464 + y), (big[y] & (0x80 >> x)) ? 9 : 0);
    EXPECT_EQ(m.ShadowChar(30, 80), 'Z');
}

TEST(Machine, FontsHaveGlyphsForTheCodePage) {
    for (int ch : {int('A'), 0xC9, 0xCD, 0xB3, 0xDB, 0xB1, 0xAE, 0x18}) {
        int bits = 0;
        for (int y = 0; y < 16; ++y) bits += host::Glyph8x16(static_cast<std::uint8_t>(ch))[y] != 0;
        EXPECT_GT(bits, 0) << ch;
    }
    for (int y = 0; y < 16; ++y) EXPECT_EQ(host::Glyph8x16(0xDB)[y], 0xFF);
}

TEST(Machine, ColourRegistersRoundTripAndModeSetResets) {
    host::HeadlessBackend backend;
    Machine m(backend);
    for (int i : {0, 15, 16, 255}) {
        m.SetDac(i, {static_cast<std::uint8_t>(i & 63), 63, 0});
        EXPECT_EQ(m.Dac(i), (host::Rgb6{static_cast<std::uint8_t>(i & 63), 63, 0}));
    }
    m.SetDac(3, {70, 64, 255});  // only six bits reach the register
    // Each component keeps its low six bits: 70 & 63 = 6, 64 & 63 = 0 and 255 & 63 = 63.
    EXPECT_EQ(m.Dac(3), (host::Rgb6{6, 0, 63}));
    m.SetMode(VideoMode::Linear320x200);
    // Setting a mode reloads the registers: 15 takes its standard colour and 255 is cleared.
    EXPECT_EQ(m.Dac(15), host::StandardColour(15));
    EXPECT_EQ(m.Dac(255), (host::Rgb6{0, 0, 0}));
}

TEST(Machine, ReadLineEchoesAndEdits) {
    host::HeadlessBackend backend;
    Machine m(backend);
    m.TypeAhead(host::KeyScript::Parse("ab{Backspace}c{Left}d{Enter}"));
    m.Locate(8, 1);
    m.Print("PATH ->");
    EXPECT_EQ(m.ReadLine(), "acd");
    // The input is echoed right after the prompt on the same row, and Enter moves the cursor down
    // a row.
    EXPECT_EQ(m.RowText(8).substr(0, 10), "PATH ->acd");
    EXPECT_EQ(m.CursorRow(), 9);
}

TEST(Machine, ReadLineStopsAtTheLastColumn) {
    host::HeadlessBackend backend;
    Machine m(backend);
    m.TypeAhead(host::KeyScript::Parse("abcdef{Enter}"));
    m.Locate(3, 77);
    // Starting at column 77, only three of the six typed characters are kept.
    EXPECT_EQ(m.ReadLine(), "abc");
}

TEST(Machine, WaitWithoutKeysEndsHeadlessRun) {
    host::HeadlessBackend backend;
    Machine m(backend);
    m.TypeAhead(host::KeyScript::Parse("{idle 3}x"));
    // The idle step before 'x' makes PollKey see no key while WaitKey waits past it; with the
    // script empty, WaitKey throws instead of blocking.
    EXPECT_EQ(m.PollKey(), std::nullopt);
    EXPECT_EQ(m.WaitKey(), host::Key::Char('x'));
    EXPECT_EQ(m.PollKey(), std::nullopt);
    EXPECT_THROW(m.WaitKey(), host::ScriptExhausted);
}

TEST(Machine, DumpHasOneLinePerRowOfTheGrid) {
    host::HeadlessBackend backend;
    Machine m(backend);
    m.Locate(2, 34);
    m.Print("HUEWARP \xC9\x00");
    const std::string dump = m.DumpText();
    int lines = 0;
    for (char c : dump) lines += c == '\n';
    // One newline per grid row: 25 in text mode here, 30 after the switch to 640x480.
    EXPECT_EQ(lines, 25);
    EXPECT_NE(dump.find("HUEWARP \u2554 "), std::string::npos);
    m.SetMode(VideoMode::Planar640x480);
    lines = 0;
    for (char c : m.DumpText()) lines += c == '\n';
    EXPECT_EQ(lines, 30);
}

}  // namespace
