// Start-up, the main menu, the quit routine and the loop that dispatches the screens.
#pragma once
#include "steps/colour_run.h"
#include "steps/steps.h"
#include "ui/exit_status.h"
#include "ui/records.h"
#include "ui/session.h"

namespace steps {

// Runs the whole program and returns its exit status: Quit after the quit routine, Fatal after
// a fatal message, WorkRasterNotCreated after the stop of an import. Host exits (key
// script used up, window closed) propagate as their exceptions after every file has been closed.
ui::ExitStatus RunProgram(ui::Session& session, ColourRun& colour);
// The same loop entered at a given step, with the session already set up (tests, tools).
ui::ExitStatus RunProgramFrom(ui::Session& session, ColourRun& colour, Step first);

// The adapter test, the source directory and work disk (both the working directory), the
// buffers cleared, the title screen.
Step StartUp(host::Machine& m, host::DosFiles& files, ui::Display& display, ui::Source& source,
             ui::WorkDisk& disk, ui::PictureBuffers& buffers);
// Keeps the key chosen as the source's Kind.
Step MainMenu(host::Machine& m, ui::Source& source);
// Ends the program with exit status Quit, the work files deleted on Y.
Step QuitProgram(host::Machine& m, host::DosFiles& files, const ui::WorkDisk& disk,
                 ui::ExitStatus& exitStatus);
// The quit's answer Y: the work files here (TEMP.IMG first, then TEMP.PLT, TEMP.X&Y, TEMP.DRV,
// the marker) and TEMP.RAW on the work disk and on the one TEMP.DRV records, in any letter
// case. Every file that can go goes; the first that cannot raises its FileError afterwards.
void DeleteWorkFiles(host::DosFiles& files, const ui::WorkDisk& disk);

}  // namespace steps
