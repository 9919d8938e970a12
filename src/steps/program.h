// Start-up, the main menu, the quit routine and the loop that dispatches the screens.
#pragma once
#include <string>
#include <string_view>

#include "steps/colour_run.h"
#include "steps/steps.h"
#include "ui/exit_status.h"
#include "ui/session.h"

namespace steps {

// Runs the whole program and returns its exit status: Quit after the quit routine, Fatal after
// a fatal message, GifWorkFileNotCreated after the stop of the GIF import. Host exits (key
// script used up, window closed) propagate as their exceptions after every file has been closed.
ui::ExitStatus RunProgram(ui::Session& session, ColourRun& colour);
// The same loop entered at a given step, with the session already set up (tests, tools).
ui::ExitStatus RunProgramFrom(ui::Session& session, ColourRun& colour, Step first);

Step StartUp(ui::Session& session);
Step MainMenu(ui::Session& session);
Step QuitProgram(ui::Session& session);
// The quit's answer Y: the work files here (TEMP.PLT, TEMP.X&Y, TEMP.IMG, TEMP.DRV, the marker)
// and TEMP.RAW on the work disk and on the one TEMP.DRV records, in any letter case.
void DeleteWorkFiles(ui::Session& session);

// True when the file can be opened for reading; nothing is created or changed.
bool FileExists(ui::Session& session, std::string_view name);
// The working directory ending with '/'.
std::string GetCurrentPath(ui::Session& session);

}  // namespace steps
