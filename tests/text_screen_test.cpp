/*
 * Checks the ui text-screen drawing on a Machine: centred printing with its columns and the
 * shortening of long lines, boxed messages, frames that zoom open step by step, band clearing and
 * the title screen. CountingBackend claims to pace cell writes and counts each PaceCellWrite, so
 * the number of paced writes a zoom makes can be checked, and with pacing off it should see none.
 * Text reads a row's characters back for comparison.
 */
#include "ui/text_screen.h"

#include <gtest/gtest.h>

#include "host/machine.h"

namespace {

// Counts the cell writes a zoom paces.
class CountingBackend : public host::HeadlessBackend {
  public:
    void PaceCellWrite(host::Machine&) override { ++writes; }
    bool PacesCellWrites() const override { return true; }
    int writes = 0;
};

// backend is declared before m because m is built from it and members are initialised in
// declaration order.
struct Screen : ::testing::Test {
    CountingBackend backend;
    host::Machine m{backend};
    std::string Text(int row, int from, int to) {
        std::string s;
        for (int c = from; c <= to; ++c) s += static_cast<char>(m.CellAt(row, c).Ch);
        return s;
    }
};

TEST_F(Screen, PrintCentredColumnsAndLineEnd) {
    struct Case {
        int length;
        int firstColumn;
    } cases[] = {{23, 29}, {32, 24}, {12, 34}, {77, 2}, {1, 40}};
    // The cases fit a first column of 40 - length / 2 in integer division: 23 characters give 40 -
    // 11 = 29, one character gives 40. The cursor ends at the start of the next row.
    for (const auto& c : cases) {
        m.ClearScreen();
        const std::string text(c.length, 'x');
        ui::PrintCentred(m, text, 5, 14);
        EXPECT_EQ(m.CellAt(5, c.firstColumn).Ch, 'x') << c.length;
        EXPECT_EQ(m.CellAt(5, c.firstColumn - 1).Ch, ' ') << c.length;
        EXPECT_EQ(m.CellAt(5, c.firstColumn + c.length - 1).Ch, 'x') << c.length;
        EXPECT_EQ(m.CellAt(5, c.firstColumn).Attr, 14);
        EXPECT_EQ(m.CursorRow(), 6);
        EXPECT_EQ(m.CursorCol(), 1);
    }
}

// A line longer than the frame's inside (a 90-character name after "Selected File: ") keeps
// its start and its end around a '~', on its own row: the row below is untouched.
TEST_F(Screen, PrintCentredShortensALongLineInTheMiddle) {
    const std::string name = std::string(45, 'a') + std::string(45, 'z');
    const std::string line = "Selected File: " + name;
    for (int row = 1; row <= 25; ++row) ui::PrintAt(m, row, 1, std::string(80, '.'));
    ui::PrintCentred(m, line, 10, 2);
    // 105 characters shortened to 77: the '~' takes one place and the other 76 split evenly, 38
    // from the start (the 15-character label and 23 a's) and 38 from the end; 77 characters start
    // at 40 - 38 = 2.
    const std::string shown = ui::ShortenedInTheMiddle(line, ui::CentredWidth);
    ASSERT_EQ(shown.size(), 77u);
    EXPECT_EQ(shown, "Selected File: " + std::string(23, 'a') + "~" + std::string(38, 'z'));
    EXPECT_EQ(Text(10, 2, 78), shown);
    EXPECT_EQ(Text(11, 1, 80), std::string(80, '.'));
    EXPECT_EQ(m.CursorRow(), 11);
    // For small widths, down to 0, the result is exactly width long; a string that fits comes back
    // unchanged.
    for (std::size_t width : {0, 1, 2, 5}) {
        EXPECT_EQ(ui::ShortenedInTheMiddle("abcdefgh", width).size(), width) << width;
    }
    EXPECT_EQ(ui::ShortenedInTheMiddle("abcdefgh", 5), "ab~gh");
    EXPECT_EQ(ui::ShortenedInTheMiddle("abcdefgh", 8), "abcdefgh");
}

TEST_F(Screen, PrintCentredEmptyMovesToNextRow) {
    ui::PrintCentred(m, "", 10, 2);
    EXPECT_EQ(m.CursorRow(), 11);
    EXPECT_EQ(m.CursorCol(), 1);
    EXPECT_EQ(m.RowText(10), std::string(80, ' '));
}

TEST_F(Screen, BlinkingColourSetsAttributeBit) {
    ui::PrintCentred(m, "Initializing", 3, 30);
    // Colour 30 is colour 14 with the blink bit, 0x80; 12 characters start at column 40 - 6 = 34.
    EXPECT_EQ(m.CellAt(3, 34).Attr, 0x80 | 14);
}

TEST_F(Screen, BoxedMessageFramesTextInGrey) {
    ui::ShowBoxedMessage(m, "Initializing ...", 23, 30);
    // " Initializing ... " is 18 characters from column 31; the frame is one wider each side.
    EXPECT_EQ(m.CellAt(22, 30).Ch, 0xDA);
    EXPECT_EQ(m.CellAt(22, 49).Ch, 0xBF);
    EXPECT_EQ(m.CellAt(24, 30).Ch, 0xC0);
    EXPECT_EQ(m.CellAt(24, 49).Ch, 0xD9);
    EXPECT_EQ(m.CellAt(23, 30).Ch, 0xB3);
    // The frame takes colour 7 while the text keeps colour 30, that is blink plus 14.
    EXPECT_EQ(m.CellAt(22, 30).Attr, 7);
    EXPECT_EQ(Text(23, 31, 48), " Initializing ... ");
    EXPECT_EQ(m.CellAt(23, 32).Attr, 0x80 | 14);
}

TEST_F(Screen, LongestBoxedMessageFillsColumnsOneTo79) {
    // 75 characters plus a space each side make 77, starting at column 40 - 38 = 2, so the frame
    // spans columns 1 to 79 and column 80 is left alone.
    ui::ShowBoxedMessage(m, std::string(75, 'm'), 14, 15);
    EXPECT_EQ(m.CellAt(13, 1).Ch, 0xDA);
    EXPECT_EQ(m.CellAt(13, 79).Ch, 0xBF);
    EXPECT_EQ(m.CellAt(13, 80).Ch, ' ');
}

// Each zoom step grows the frame three columns and one row each way and writes every cell of
// the frame with its shadow; the writes counted are the paced ones.
TEST_F(Screen, ZoomStepsGrowThreeColumnsAndOneRow) {
    struct Case {
        int left, top, right, bottom, writes;
    } cases[] = {
        {2, 14, 78, 14, 1749},  // 77 wide, one row: sideways only, 13 steps
        {2, 2, 78, 6, 4063},    // the title frame, 13 steps
        {30, 10, 33, 10, 18},   // narrow: one step of 6 x 3 reaches both edges
        {2, 9, 79, 22, 8996},   // 13 steps
    };
    for (const auto& c : cases) {
        backend.writes = 0;
        m.SetPacing(true);
        ui::DrawFrame(m, c.left, c.top, c.right, c.bottom, 1, true, 7, 0);
        EXPECT_EQ(backend.writes, c.writes) << c.left << "," << c.top;
    }
}

// Unpaced, only the last step is drawn: the screen is the one every step leaves.
TEST_F(Screen, UnpacedZoomLeavesTheScreenOfEveryStep) {
    const struct {
        int left, top, right, bottom, style;
    } frames[] = {{2, 2, 78, 6, 2}, {30, 10, 33, 10, 1}, {2, 9, 79, 22, 1}, {10, 3, 12, 20, 2}};
    // Both machines start each frame from the same dotted screen, so any cell a paced step changed
    // but the last step did not cover would differ between them.
    for (const auto& f : frames) {
        CountingBackend unpacedBackend;
        host::Machine unpaced{unpacedBackend};
        for (host::Machine* machine : {&m, &unpaced}) {
            for (int r = 1; r <= 25; ++r) ui::PrintAt(*machine, r, 1, std::string(80, '.'));
        }
        m.SetPacing(true);
        unpaced.SetPacing(false);
        ui::DrawFrame(m, f.left, f.top, f.right, f.bottom, f.style, true, 14, 1);
        ui::DrawFrame(unpaced, f.left, f.top, f.right, f.bottom, f.style, true, 14, 1);
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                ASSERT_EQ(unpaced.CellAt(r, c), m.CellAt(r, c))
                    << f.left << "," << f.top << ": " << r << "," << c;
            }
        }
        // With pacing off the backend is never called.
        EXPECT_EQ(unpacedBackend.writes, 0);
    }
}

TEST_F(Screen, ClearBandBlanksRowsAroundIt) {
    for (int r = 1; r <= 25; ++r) m.PokeCell(r, 40, host::Cell{'#', 7});
    // ClearBand(9, 22) blanks rows 8 to 23, one beyond each end, across the whole width with
    // attribute 0; the other rows keep their '#'.
    ui::ClearBand(m, 9, 22);
    for (int r = 1; r <= 25; ++r) {
        const host::Cell cell = m.CellAt(r, 40);
        if (r >= 8 && r <= 23) {
            EXPECT_EQ(cell.Attr, 0) << r;
        } else {
            EXPECT_EQ(cell.Ch, '#') << r;
            EXPECT_EQ(cell.Attr, 7) << r;
        }
    }
    EXPECT_EQ(m.CellAt(8, 1).Attr, 0);
    EXPECT_EQ(m.CellAt(23, 80).Attr, 0);
}

TEST_F(Screen, TitleScreen) {
    // A frame from column 1 to 79 over rows 1 to 7 in colour 15, the title at row 2 in colour 10,
    // and a line across row 3 from column 4 to 76 with column 3 left blank.
    ui::ShowTitleScreen(m);
    EXPECT_EQ(Text(2, 34, 45), "HUEWARP v4.0");
    EXPECT_EQ(m.CellAt(2, 34).Attr, 10);
    EXPECT_EQ(m.CellAt(1, 1).Ch, 0xC9);
    EXPECT_EQ(m.CellAt(1, 79).Ch, 0xBB);
    EXPECT_EQ(m.CellAt(7, 1).Ch, 0xC8);
    EXPECT_EQ(m.CellAt(7, 79).Ch, 0xBC);
    EXPECT_EQ(m.CellAt(1, 1).Attr, 15);
    EXPECT_EQ(m.CellAt(3, 4).Ch, 0xCD);
    EXPECT_EQ(m.CellAt(3, 76).Ch, 0xCD);
    EXPECT_EQ(m.CellAt(3, 3).Ch, ' ');
    EXPECT_EQ(m.CellAt(5, 12).Attr, 8);
}

}  // namespace
