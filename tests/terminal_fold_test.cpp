// The 25-row screen on a terminal of 24 rows: a row that shows nothing folded away, else the
// rows around the cursor.
#include "host/terminal/terminal_fold.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/terminal/backend_terminal.h"

namespace {

using host::Cell;
using host::TerminalFrame;

// Every row marked with its number ('A' + row - 1 in column 1), except the rows listed blank
// (spaces, or glyphs drawn in their background colour).
std::unique_ptr<TerminalFrame> Frame(const std::vector<int>& blank, int cursorRow) {
    auto frame = std::make_unique<TerminalFrame>();
    for (int row = 1; row <= frame->Rows; ++row) {
        for (int col = 1; col <= frame->Cols; ++col) {
            frame->At(row, col) = Cell{static_cast<std::uint8_t>(' '), 0x07};
        }
        const bool isBlank = std::find(blank.begin(), blank.end(), row) != blank.end();
        // A blank row may hold the work band's frame characters, drawn black on black.
        frame->At(row, 1) =
            isBlank ? Cell{0xBA, 0x00} : Cell{static_cast<std::uint8_t>('A' + row - 1), 0x07};
    }
    frame->CursorRow = cursorRow;
    frame->CursorCol = 5;
    frame->CursorVisible = true;
    return frame;
}

// The rows shown, by the numbers marked in them ('.' for a blank row).
std::string ShownRows(const TerminalFrame& frame) {
    std::string rows;
    for (int row = 1; row <= frame.Rows; ++row) {
        const Cell first = frame.At(row, 1);
        rows += (first.Attr & 15) == ((first.Attr >> 4) & 7) ? '.' : static_cast<char>(first.Ch);
    }
    return rows;
}

TEST(TerminalFold, TwentyFiveRowsShowInTwentyFour) {
    const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const struct {
        const char* name;
        std::vector<int> blank;
        int cursorRow;
        std::string shown;
        int shownCursorRow;  // 0: the cursor's row is not shown
    } cases[] = {
        // The lowest blank row goes; rows above it stay where they are.
        {"last row blank", {25}, 10, all.substr(0, 24), 10},
        {"two blank rows", {12, 20}, 22, "ABCDEFGHIJK.MNOPQRSUVWXY", 21},
        {"one blank row in the middle", {12}, 16, "ABCDEFGHIJKMNOPQRSTUVWXY", 15},
        {"cursor above the fold", {12}, 3, "ABCDEFGHIJKMNOPQRSTUVWXY", 3},
        // The cursor's row is never folded away, even when blank; with no other blank row the
        // rows around the cursor are shown.
        {"cursor on the only blank row, at the top", {2}, 2, "A.CDEFGHIJKLMNOPQRSTUVWX", 2},
        {"no blank row, cursor on the last", {}, 25, all.substr(1), 24},
        {"no blank row, cursor above", {}, 24, all.substr(0, 24), 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = Frame(c.blank, c.cursorRow);
        const TerminalFrame folded = host::FoldToRows(*frame, 24);
        EXPECT_EQ(folded.Rows, 24);
        EXPECT_EQ(ShownRows(folded), c.shown);
        EXPECT_EQ(folded.CursorRow, c.shownCursorRow);
        EXPECT_TRUE(folded.CursorVisible);
        EXPECT_EQ(folded.CursorCol, 5);
    }
    // A terminal tall enough shows the frame as it is.
    const auto frame = Frame({}, 25);
    EXPECT_EQ(ShownRows(host::FoldToRows(*frame, 25)), all);
}

// Only what shows nothing is blank: a coloured background or a visible glyph is something.
TEST(TerminalFold, ARowShowsNothingOnlyWhenEveryCellIsBlankOnBlack) {
    const struct {
        Cell cell;
        bool nothing;
    } cases[] = {
        {{' ', 0x07}, true},   {{0, 0x0F}, true},
        {{0xFF, 0x02}, true},  {{0xCD, 0x00}, true},  // a frame glyph in its background colour
        {{0xCD, 0x11}, false},                        // the same on blue
        {{' ', 0x40}, false},                         // a red bar of spaces
        {{'x', 0x07}, false},
    };
    for (const auto& c : cases) {
        auto frame = Frame({7}, 1);
        frame->At(7, 40) = c.cell;
        EXPECT_EQ(host::RowShowsNothing(*frame, 7), c.nothing)
            << int(c.cell.Ch) << "/" << int(c.cell.Attr);
    }
}

// A dumb terminal prints escape codes instead of moving its cursor: it is refused in a few
// words; any other TERM, or none, is taken.
TEST(TerminalKind, DumbIsRefused) {
    try {
        host::CheckTerminalKind("dumb");
        ADD_FAILURE() << "TERM=dumb was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("TERM=dumb"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(host::CheckTerminalKind("xterm-256color"));
    EXPECT_NO_THROW(host::CheckTerminalKind("linux"));
    EXPECT_NO_THROW(host::CheckTerminalKind(nullptr));
    EXPECT_EQ(host::TerminalAdapter("1"), host::Adapter::Mono);
    EXPECT_EQ(host::TerminalAdapter(""), host::Adapter::Colour);
    EXPECT_EQ(host::TerminalAdapter(nullptr), host::Adapter::Colour);
}

}  // namespace
