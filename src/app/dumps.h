// The dumps a host option asks for at the end of a run: the screen as text and as a PNG.
#pragma once
#include "app/options.h"
#include "host/machine.h"
#include "ui/exit_status.h"

namespace app {

// Writes the dumps of what the screen shows now, saying on stderr in one line each which
// could not be written. Returns the run's exit status, or DumpFailed when a dump failed after
// a run that otherwise ended with Quit.
ui::ExitStatus WriteDumps(const host::Machine& machine, const HostOptions& options,
                          ui::ExitStatus status);

}  // namespace app
