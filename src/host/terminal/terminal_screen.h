// The text a terminal shows for the machine, and the ANSI bytes that bring the terminal from
// what it showed last to what it should show now: only changed cells are sent.
#pragma once
#include <array>
#include <string>

#include "host/machine.h"

namespace host {

// One picture of the screen for a terminal: the text cells in text mode, the shadow text grid
// in a graphics mode, and the cursor.
struct TerminalFrame {
    static constexpr int MaxRows = 30;
    static constexpr int MaxCols = 80;
    int Rows = Machine::TextRows;
    int Cols = Machine::TextCols;
    std::array<Cell, MaxRows * MaxCols> Cells{};
    bool CursorVisible = false;
    int CursorRow = 1;  // 1-based
    int CursorCol = 1;
    bool BlockCursor = false;

    Cell& At(int row, int col) { return Cells[(row - 1) * MaxCols + (col - 1)]; }
    const Cell& At(int row, int col) const { return Cells[(row - 1) * MaxCols + (col - 1)]; }
};

void CaptureFrame(const Machine& machine, TerminalFrame& frame);

class TerminalScreen {
  public:
    // colour: SGR colours (bright ones as 90-97); otherwise bold and reverse only.
    explicit TerminalScreen(bool colour) : colour_(colour) { Invalidate(); }

    // The terminal was cleared (to black) or is in an unknown state: send everything again.
    void Invalidate();
    // Appends to out the bytes that make the terminal show frame, drawing at most visibleRows
    // rows. A cell whose colour equals its background is sent as a blank, so text copied from
    // the terminal has no hidden characters in it.
    void Update(const TerminalFrame& frame, int visibleRows, std::string& out);

  private:
    void AppendAttribute(std::uint8_t attr, std::string& out) const;

    bool colour_;
    std::array<Cell, TerminalFrame::MaxRows * TerminalFrame::MaxCols> shown_{};
    std::array<bool, TerminalFrame::MaxRows * TerminalFrame::MaxCols> known_{};
    int attr_ = -1;  // attribute of the last SGR sent, -1 unknown
    int row_ = 0;    // terminal cursor position, 0 unknown
    int col_ = 0;
    int cursorShown_ = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorShape_ = -1;  // -1 unknown, 0 underline, 1 block
};

}  // namespace host
