// The work files of a GIF import and their reuse (main-menu key T).
#pragma once
#include "steps/steps.h"
#include "ui/session.h"

namespace steps {

// File error for an item that a file does not hold (reading past its end); its message is
// the general " Could not access file !".
inline constexpr int InputPastEnd = 62;

// TEMP.PLT, TEMP.X&Y, TEMP.IMG and TEMP.DRV in the current directory, from the state of a
// finished import. TEMP.IMG holds the logical screen, then the image's own width and height
// when they differ from it.
void WriteWorkFiles(ui::Session& session);
// Key T: offers the work files of an earlier import; ends in the main menu, the GIF
// selection (a work file missing) or the output-name step.
steps::Step ReuseWorkFiles(ui::Session& session);

}  // namespace steps
