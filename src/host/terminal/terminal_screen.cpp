/*
 * Turns the machine's screen into a TerminalFrame and then into ANSI bytes. CaptureFrame copies
 * the text cells, or in a graphics mode the shadow text grid. TerminalScreen::Update compares each
 * cell with what it believes the terminal shows (shown_, known_) and sends only moves, SGR changes
 * and glyphs for the cells that differ; it then places, shapes and shows or hides the cursor. The
 * cached attribute, position, visibility and shape also keep repeated sequences from being sent,
 * so Invalidate must be called whenever the terminal no longer holds what was sent.
 */
#include "host/terminal/terminal_screen.h"

#include <cstdio>

#include "host/cp437.h"

namespace host {

namespace {

// Text colour order (blue, green, cyan, red, ...) to ANSI order (red, green, yellow, blue, ...).
constexpr int AnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool Hidden(std::uint8_t attr) {
    // The bright bit counts: attr 0x11 is hidden, but 0x19 (bright blue on blue) is not.
    return (attr & 15) == ((attr >> 4) & 7);
}

void AppendNumber(std::string& out, int n) {
    char digits[12];
    const int length = std::snprintf(digits, sizeof digits, "%d", n);
    out.append(digits, static_cast<std::size_t>(length));
}

void AppendMove(std::string& out, int row, int col) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, col);
    out += 'H';
}

}  // namespace

void CaptureFrame(const Machine& machine, TerminalFrame& frame) {
    if (machine.Mode() == VideoMode::Text) {
        frame.Rows = Machine::TextRows;
        frame.Cols = Machine::TextCols;
        for (int r = 1; r <= frame.Rows; ++r) {
            for (int c = 1; c <= frame.Cols; ++c) frame.At(r, c) = machine.CellAt(r, c);
        }
        frame.CursorVisible = machine.CursorVisible() && machine.CursorRow() >= 1 &&
                              machine.CursorRow() <= frame.Rows && machine.CursorCol() >= 1 &&
                              machine.CursorCol() <= frame.Cols;
        frame.CursorRow = machine.CursorRow();
        frame.CursorCol = machine.CursorCol();
        // A cursor covering half the cell or more reads as a block.
        frame.BlockCursor = machine.CursorEndLine() - machine.CursorStartLine() + 1 >= 8;
        return;
    }
    // A graphics mode has no text cells: its shadow text grid is what a terminal can show.
    frame.Rows = machine.GridRows();
    frame.Cols = machine.GridCols();
    for (int r = 1; r <= frame.Rows; ++r) {
        for (int c = 1; c <= frame.Cols; ++c) {
            frame.At(r, c) = Cell{static_cast<std::uint8_t>(machine.ShadowChar(r, c)), 7};
        }
    }
    frame.CursorVisible = false;
}

void TerminalScreen::Invalidate() {
    known_.fill(false);
    attr_ = -1;
    row_ = col_ = 0;
    cursorShown_ = -1;
    cursorShape_ = -1;
}

void TerminalScreen::AppendAttribute(std::uint8_t attr, std::string& out) const {
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const bool blink = (attr & 0x80) != 0 && !Hidden(attr);
    out += "\x1b[0";
    // Example: attr 0x1E, yellow on blue, gives ESC [0;93;44m. The leading 0 resets anything the
    // previous SGR set.
    if (colour_) {
        out += ';';
        AppendNumber(out, (fg >= 8 ? 90 : 30) + AnsiOrder[fg & 7]);
        out += ';';
        AppendNumber(out, 40 + AnsiOrder[bg]);
    } else {
        // Without colour, only brightness and a non-black background survive, as bold and reverse
        // video.
        if (fg >= 8) out += ";1";
        if (bg != 0) out += ";7";
    }
    if (blink) out += ";5";
    out += 'm';
}

void TerminalScreen::Update(const TerminalFrame& frame, int visibleRows, std::string& out) {
    const int rows = frame.Rows < visibleRows ? frame.Rows : visibleRows;
    bool hid = false;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= frame.Cols; ++c) {
            const int i = (r - 1) * TerminalFrame::MaxCols + (c - 1);
            const Cell cell = frame.At(r, c);
            // Cells not sent since Invalidate are always drawn, whatever shown_ holds.
            if (known_[i] && shown_[i] == cell) continue;
            // The cursor would be seen running over the screen while cells are drawn.
            if (!hid && cursorShown_ != 0) {
                out += "\x1b[?25l";
                cursorShown_ = 0;
            }
            hid = true;
            if (row_ != r || col_ != c) AppendMove(out, r, c);
            if (attr_ != cell.Attr) {
                AppendAttribute(cell.Attr, out);
                attr_ = cell.Attr;
            }
            const char32_t cp = Hidden(cell.Attr) ? U' ' : Cp437ToUnicode(cell.Ch);
            AppendUtf8(out, cp);
            // Past the last column the terminal's cursor may wait to wrap: place it afresh.
            row_ = r;
            // A col_ of 0 matches no column, so the cell after the last column always gets an
            // explicit move.
            col_ = c < frame.Cols ? c + 1 : 0;
            shown_[i] = cell;
            known_[i] = true;
        }
    }

    // A cursor on a row beyond the drawn rows is hidden rather than placed outside the visible
    // area.
    const bool visible = frame.CursorVisible && frame.CursorRow <= rows;
    if (visible) {
        if (row_ != frame.CursorRow || col_ != frame.CursorCol) {
            AppendMove(out, frame.CursorRow, frame.CursorCol);
            row_ = frame.CursorRow;
            col_ = frame.CursorCol;
        }
        const int shape = frame.BlockCursor ? 1 : 0;
        if (cursorShape_ != shape) {
            // Blinking block or blinking underline, like the PC's cursor.
            out += frame.BlockCursor ? "\x1b[1 q" : "\x1b[3 q";
            cursorShape_ = shape;
        }
        if (cursorShown_ != 1) {
            out += "\x1b[?25h";
            cursorShown_ = 1;
        }
    } else if (cursorShown_ != 0) {
        out += "\x1b[?25l";
        cursorShown_ = 0;
    }
}

}  // namespace host
