/*
 * Fits a screen picture into fewer terminal rows. Rows that show nothing are dropped, or, when too
 * few are blank, a run of consecutive rows holding the cursor is kept. RowShowsNothing judges one
 * row. FoldToRows uses it to pick the rows kept, copies them up in order, and renumbers the cursor
 * to its row's new place.
 */
#include "host/terminal/terminal_fold.h"

#include <algorithm>
#include <vector>

namespace host {

bool RowShowsNothing(const TerminalFrame& frame, int row) {
    for (int col = 1; col <= frame.Cols; ++col) {
        const Cell cell = frame.At(row, col);
        const int foreground = cell.Attr & 15;
        const int background = (cell.Attr >> 4) & 7;
        if (background != 0) return false;
        // Space, NUL and 0xFF draw no ink. Any other glyph is invisible only when its foreground
        // equals the black background, so its foreground must also be 0.
        const bool blankGlyph = cell.Ch == ' ' || cell.Ch == 0 || cell.Ch == 0xFF;
        if (!blankGlyph && foreground != background) return false;
    }
    return true;
}

TerminalFrame FoldToRows(const TerminalFrame& frame, int rows) {
    const int excess = frame.Rows - rows;
    if (excess <= 0 || rows <= 0) return frame;
    // The rows shown, top first.
    std::vector<int> shown;
    std::vector<int> blank;
    for (int row = frame.Rows; row >= 1; --row) {
        if (row != frame.CursorRow && RowShowsNothing(frame, row)) blank.push_back(row);
    }
    if (static_cast<int>(blank.size()) >= excess) {
        blank.resize(static_cast<std::size_t>(excess));  // the lowest blank rows
        for (int row = 1; row <= frame.Rows; ++row) {
            if (std::find(blank.begin(), blank.end(), row) == blank.end()) shown.push_back(row);
        }
    } else {
        // The top rows, or as far down as the cursor's row needs.
        const int first = std::clamp(frame.CursorRow - rows + 1, 1, excess + 1);
        for (int row = first; row < first + rows; ++row) shown.push_back(row);
    }
    TerminalFrame folded = frame;
    folded.Rows = rows;
    for (int i = 0; i < rows; ++i) {
        for (int col = 1; col <= frame.Cols; ++col) {
            folded.At(i + 1, col) = frame.At(shown[static_cast<std::size_t>(i)], col);
        }
    }
    const auto cursor = std::find(shown.begin(), shown.end(), frame.CursorRow);
    folded.CursorRow = static_cast<int>(cursor - shown.begin()) + 1;  // past the last: not shown
    folded.CursorVisible = frame.CursorVisible && cursor != shown.end();
    return folded;
}

}  // namespace host
