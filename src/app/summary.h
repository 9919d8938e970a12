// The lines the program leaves on standard error when it ends: the pictures it wrote and how
// to look at them, the fatal message with a way out where there is one, or where a key script
// ran out.
#pragma once
#include <string>
#include <vector>

#include "host/machine.h"
#include "ui/exit_status.h"
#include "ui/run_report.h"

namespace app {

// Empty where there is no such tool to type (the web page): no line then names it.
struct SummaryTools {
    std::string ExportCommand = "huewarp-export";    // as the user would type it
    std::string SamplesCommand = "huewarp-samples";  // the same
};

// One line per element, without line ends or the program's name.
std::vector<std::string> SummaryLines(const ui::RunReport& report, ui::ExitStatus exitStatus,
                                      const host::Machine& machine, const SummaryTools& tools);

}  // namespace app
