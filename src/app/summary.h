// The lines the program leaves on standard error when it ends: the pictures it wrote (or that
// it wrote nothing) and the command that shows them, the output names it refused and why, the
// fatal message with a way out where there is one, or where a key script ran out.
#pragma once
#include <string>
#include <vector>

#include "host/machine.h"
#include "ui/exit_status.h"
#include "ui/run_report.h"

namespace app {

// The companion tools as the user would type them where the program ran (tool_commands.h).
// Empty where there is no such tool to type (the web page): no line then names it.
struct SummaryTools {
    std::string ExportCommand = "huewarp-export";
    std::string SamplesCommand = "huewarp-samples";
    std::string PrepareCommand = "huewarp-prepare";
};

// One line per element, without line ends or the program's name, in UTF-8. A command in them
// works pasted into a shell in the folder the program ran in: every word that needs it quoted.
std::vector<std::string> SummaryLines(const ui::RunReport& report, ui::ExitStatus exitStatus,
                                      const host::Machine& machine, const SummaryTools& tools);

}  // namespace app
