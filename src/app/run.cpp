#include "app/run.h"

#include "host/host_exit.h"
#include "steps/program.h"

namespace app {

// The terminal ends the process with the host's number itself when interrupted twice.
static_assert(ui::StatusCode(ui::ExitStatus::Closed) == host::ClosedExitStatus);

ui::ExitStatus RunToExit(ui::Session& session, steps::ColourRun& colour) {
    return RunToExitFrom(session, colour, steps::Step::Exit);
}

ui::ExitStatus RunToExitFrom(ui::Session& session, steps::ColourRun& colour, steps::Step first) {
    try {
        return steps::RunProgramFrom(session, colour, first);
    } catch (const host::ScriptExhausted&) {
        return ui::ExitStatus::ScriptExhausted;
    } catch (const host::HostClosed&) {
        return ui::ExitStatus::Closed;
    }
}

}  // namespace app
