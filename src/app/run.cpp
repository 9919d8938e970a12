#include "app/run.h"

#include "driver/program.h"
#include "host/host_exit.h"

namespace app {

int RunToExit(driver::Session& session) { return RunToExitFrom(session, driver::Step::Exit); }

int RunToExitFrom(driver::Session& session, driver::Step first) {
    try {
        return driver::RunProgramFrom(session, first);
    } catch (const host::ScriptExhausted&) {
        return ExitScriptExhausted;
    } catch (const host::HostClosed&) {
        return ExitClosed;
    }
}

}  // namespace app
