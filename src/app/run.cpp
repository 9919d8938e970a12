#include "app/run.h"

#include "host/host_exit.h"
#include "steps/program.h"

namespace app {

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
