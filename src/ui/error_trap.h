// The fatal-message path and the file-error trap's messages.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/dos_files.h"
#include "host/machine.h"
#include "ui/exit_status.h"
#include "ui/fatal_end.h"
#include "ui/run_report.h"

namespace ui {

// A condition the program detected itself, thrown where it is found: the driver's loop shows
// its message on the fatal-message path and ends the program. `found` goes before the
// condition's own words (ConditionMessage).
class FatalError : public std::runtime_error {
  public:
    explicit FatalError(ui::Condition condition, std::string_view found = {})
        : std::runtime_error(ConditionMessage(condition, found)), condition_(condition) {}
    ui::Condition Condition() const { return condition_; }
    std::string Text() const { return what(); }

  private:
    ui::Condition condition_;
};

// The message of a file error, by its number.
std::string ErrorMessageFor(int number);

// Blanks the work area, beeps, shows the end's message framed on row 14 and waits for a key.
// Returns the exit status of the end's condition. The end is kept in the report.
ExitStatus ShowFatalMessage(host::Machine& m, host::DosFiles& files, RunReport& report,
                            const FatalEnd& end);

}  // namespace ui
