/*
 * Checks TerminalScreen, which turns a TerminalFrame of code-page cells into escape sequences and
 * UTF-8 text for an ANSI terminal, appended to a string. It remembers what it last sent, so each
 * Update appends only the cells that changed, and Invalidate makes the next Update send the whole
 * screen again. The constructor flag chooses colour or monochrome output, and Update's second
 * argument is the terminal's row count. The last test checks CaptureFrame, which fills a frame
 * from a Machine's text cells or shadow grid and its cursor.
 */
#include "host/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using host::Cell;
using host::Machine;
using host::TerminalFrame;
using host::TerminalScreen;

// The frame of a blank screen: spaces, light grey on black, no cursor.
std::unique_ptr<TerminalFrame> BlankFrame() {
    // Only the cells are filled; the cursor fields keep their defaults, which the cursor test
    // expects to mean hidden.
    auto frame = std::make_unique<TerminalFrame>();
    frame->Cells.fill(Cell{' ', 0x07});
    return frame;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(TerminalScreen, SendsEverythingOnceThenOnlyChangedCells) {
    TerminalScreen screen(true);
    auto frame = BlankFrame();
    std::string out;
    screen.Update(*frame, 25, out);
    // The first Update sends every cell, so a blank 80 by 25 frame gives 2000 spaces.
    EXPECT_EQ(Count(out, " "), 80u * 25u);

    out.clear();
    screen.Update(*frame, 25, out);
    EXPECT_EQ(out, "") << "an unchanged frame sends nothing";

    frame->At(9, 29) = Cell{'S', 0x02};
    frame->At(9, 30) = Cell{'e', 0x02};
    frame->At(20, 5) = Cell{'Q', 0x0a};
    out.clear();
    screen.Update(*frame, 25, out);
    // Adjacent cells share one cursor move and one colour change.
    EXPECT_NE(out.find("\x1b[9;29H\x1b[0;32;40mSe"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[20;5H\x1b[0;92;40mQ"), std::string::npos) << out;
    // Only the two runs of changed cells move the cursor, and the cursor is hidden, so no cursor
    // placement adds another H.
    EXPECT_EQ(Count(out, "H"), 2u) << out;

    screen.Invalidate();
    out.clear();
    screen.Update(*frame, 25, out);
    // Invalidate forgets what was sent, so all 2000 cells go out again, 1997 of them still spaces.
    EXPECT_EQ(Count(out, " "), 80u * 25u - 3u);
}

TEST(TerminalScreen, TextColoursBecomeAnsiColours) {
    // Text colour order is blue, green, cyan, red...; ANSI order is red, green, yellow, blue...
    const struct {
        std::uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x01, "\x1b[0;34;40m"}, {0x04, "\x1b[0;31;40m"}, {0x06, "\x1b[0;33;40m"},
        {0x07, "\x1b[0;37;40m"}, {0x08, "\x1b[0;90;40m"}, {0x0e, "\x1b[0;93;40m"},
        {0x0f, "\x1b[0;97;40m"}, {0x1e, "\x1b[0;93;44m"}, {0x8e, "\x1b[0;93;40;5m"},
        {0x70, "\x1b[0;30;47m"},
    };
    // The low four bits are the foreground and bits 4 to 6 the background; bit 3 picks the 90s
    // codes and bit 7 appends 5 for blink. For 0x1e, foreground 0x0e is bright yellow, 93, and
    // background 1 is blue, 44.
    for (const auto& c : cases) {
        TerminalScreen screen(true);
        auto frame = BlankFrame();
        frame->At(1, 1) = Cell{'X', c.attr};
        std::string out;
        screen.Update(*frame, 25, out);
        EXPECT_NE(out.find(std::string(c.sgr) + "X"), std::string::npos)
            << "attribute " << int(c.attr);
    }
}

TEST(TerminalScreen, CellsInTheirBackgroundColourAreSentAsBlanks) {
    // Blanked bands hold frame characters drawn black on black; a terminal must not let them
    // be copied as text.
    for (bool colour : {true, false}) {
        TerminalScreen screen(colour);
        auto frame = BlankFrame();
        // 0x00 is black on black, 0x80 is black on black with the blink bit, and 0x11 is blue on
        // blue; all three cells must go out as blanks.
        frame->At(8, 1) = Cell{0xc9, 0x00};
        frame->At(8, 2) = Cell{0xcd, 0x80};
        frame->At(8, 3) = Cell{0xcd, 0x11};
        std::string out;
        screen.Update(*frame, 25, out);
        EXPECT_EQ(out.find("\xe2\x95\x94"), std::string::npos) << colour;  // ╔
        EXPECT_EQ(out.find("\xe2\x95\x90"), std::string::npos) << colour;  // ═
        EXPECT_EQ(out.find(";5m"), std::string::npos) << "hidden cells do not blink";
    }
}

TEST(TerminalScreen, MonochromeUsesBoldAndReverseOnly) {
    TerminalScreen screen(false);
    auto frame = BlankFrame();
    // 0x0f is bright, giving bold; 0x70 has a grey background, giving reverse; 0x82 has the blink
    // bit, giving 5.
    frame->At(1, 1) = Cell{'a', 0x0f};
    frame->At(2, 1) = Cell{'b', 0x70};
    frame->At(3, 1) = Cell{'c', 0x82};
    std::string out;
    screen.Update(*frame, 25, out);
    EXPECT_NE(out.find("\x1b[0;1ma"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[0;7mb"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[0;5mc"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[0;3"), std::string::npos) << "no colours";
}

TEST(TerminalScreen, CodePageCharactersAreSentAsUtf8) {
    TerminalScreen screen(true);
    auto frame = BlankFrame();
    frame->At(1, 1) = Cell{0xc9, 0x0f};  // ╔
    frame->At(1, 2) = Cell{0xdb, 0x0f};  // █
    frame->At(1, 3) = Cell{0x00, 0x0f};  // shown as a blank
    std::string out;
    screen.Update(*frame, 25, out);
    EXPECT_NE(out.find("\xe2\x95\x94\xe2\x96\x88 "), std::string::npos) << out;
}

TEST(TerminalScreen, CursorIsPlacedShapedAndHidden) {
    TerminalScreen screen(true);
    auto frame = BlankFrame();
    std::string out;
    screen.Update(*frame, 25, out);
    EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0u) << "hidden while invisible";
    EXPECT_EQ(Count(out, "\x1b[?25h"), 0u);

    frame->CursorVisible = true;
    frame->CursorRow = 16;
    frame->CursorCol = 22;
    frame->BlockCursor = true;
    out.clear();
    screen.Update(*frame, 25, out);
    // No cell changed, so only the move, the shape (1 for a block) and the show are sent.
    EXPECT_EQ(out, "\x1b[16;22H\x1b[1 q\x1b[?25h");

    frame->BlockCursor = false;
    frame->CursorCol = 23;
    out.clear();
    screen.Update(*frame, 25, out);
    EXPECT_EQ(out, "\x1b[16;23H\x1b[3 q");

    // Drawing a cell hides the cursor while it moves, then shows it again at its place.
    frame->At(16, 22) = Cell{'P', 0x0f};
    out.clear();
    screen.Update(*frame, 25, out);
    EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25h") << out;

    frame->CursorVisible = false;
    out.clear();
    screen.Update(*frame, 25, out);
    EXPECT_EQ(out, "\x1b[?25l");
}

TEST(TerminalScreen, RowsBeyondTheTerminalAreNotDrawn) {
    TerminalScreen screen(true);
    auto frame = BlankFrame();
    frame->Rows = 30;  // the 640x480 mode's text grid
    frame->At(30, 1) = Cell{'Z', 0x0f};
    frame->At(25, 1) = Cell{'Y', 0x0f};
    std::string out;
    // The frame has 30 rows but the terminal only 25: row 25 is drawn, row 30 is not.
    screen.Update(*frame, 25, out);
    EXPECT_NE(out.find('Y'), std::string::npos);
    EXPECT_EQ(out.find('Z'), std::string::npos);
}

TEST(TerminalScreen, CaptureFrameShowsTextCellsOrTheShadowGrid) {
    host::HeadlessBackend backend;
    Machine m(backend);
    m.SetColour(10);
    m.Locate(2, 35);
    m.Print("HUEWARP");
    m.SetCursorShape(0, 14);
    m.SetCursorVisible(true);
    auto frame = std::make_unique<TerminalFrame>();
    // Print leaves the cursor after the seven letters, at column 42, and a cursor shape from 0 to
    // 14 is captured as a block.
    host::CaptureFrame(m, *frame);
    EXPECT_EQ(frame->Rows, 25);
    EXPECT_EQ(frame->At(2, 35), (Cell{'H', 0x0a}));
    EXPECT_TRUE(frame->CursorVisible);
    EXPECT_EQ(frame->CursorCol, 42);
    EXPECT_TRUE(frame->BlockCursor);

    ASSERT_TRUE(m.SetMode(host::VideoMode::Linear320x200));
    m.Locate(25, 1);
    m.Print("### Colors");
    // In the 320x200 mode the frame is the 40-column shadow grid, where "### Colors" puts 'C' in
    // column 5, and no cursor is shown.
    host::CaptureFrame(m, *frame);
    EXPECT_EQ(frame->Rows, 25);
    EXPECT_EQ(frame->Cols, 40);
    EXPECT_EQ(frame->At(25, 5).Ch, 'C');
    EXPECT_FALSE(frame->CursorVisible);
}

}  // namespace
