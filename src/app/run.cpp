#include "app/run.h"

#include "driver/program.h"
#include "host/host_exit.h"

namespace app {

int RunToExit(driver::Session& session) {
    try {
        return driver::RunProgram(session);
    } catch (const host::ScriptExhausted&) {
        return ExitScriptExhausted;
    } catch (const host::HostClosed&) {
        return ExitClosed;
    }
}

}  // namespace app
