// The screen in fewer rows than it has, for a terminal one row short (80x24 shows the 25-row
// screen): rows that show nothing are folded away, the lowest first; where too few are blank,
// the rows around the cursor are shown.
#pragma once
#include "host/terminal/terminal_screen.h"

namespace host {

// A row whose every cell shows a blank on black (a space, or a glyph drawn in its background
// colour) shows nothing.
bool RowShowsNothing(const TerminalFrame& frame, int row);

// `frame` in at most `rows` rows, the cursor moved with its row. The cursor's own row is never
// folded away.
TerminalFrame FoldToRows(const TerminalFrame& frame, int rows);

}  // namespace host
