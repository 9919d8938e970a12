#include "app/run.h"

#include "host/host_exit.h"
#include "steps/program.h"

namespace app {

int RunToExit(ui::Session& session) {
    return RunToExitFrom(session, steps::Step::Exit);
}

int RunToExitFrom(ui::Session& session, steps::Step first) {
    try {
        return steps::RunProgramFrom(session, first);
    } catch (const host::ScriptExhausted&) {
        return ExitScriptExhausted;
    } catch (const host::HostClosed&) {
        return ExitClosed;
    }
}

}  // namespace app
