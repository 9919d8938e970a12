// Runs the program on a host and turns every way it can end into an exit status.
#pragma once
#include "steps/colour_run.h"
#include "steps/steps.h"
#include "ui/exit_status.h"
#include "ui/session.h"

namespace app {

// The program's own ending, or ScriptExhausted / Closed when the host ended the run. Every
// file is closed on return.
ui::ExitStatus RunToExit(ui::Session& session, steps::ColourRun& colour);
// The same, entering the program's loop at a given step with the session prepared.
ui::ExitStatus RunToExitFrom(ui::Session& session, steps::ColourRun& colour, steps::Step first);

}  // namespace app
