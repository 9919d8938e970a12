// The fatal-message path and the file-error trap's messages.
#pragma once
#include <stdexcept>
#include <string>

#include "host/dos_files.h"
#include "host/machine.h"
#include "ui/exit_status.h"
#include "ui/run_report.h"

namespace ui {

// A condition the program detected itself, thrown where it is found: the driver's loop shows
// its text on the fatal-message path and ends the program.
class FatalError : public std::runtime_error {
  public:
    explicit FatalError(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

std::string ErrorMessageFor(int number);

// Blanks the work area, beeps, shows text framed on row 14 and waits for a key. Returns the
// exit status Fatal. The text is kept in the report.
ExitStatus ShowFatalMessage(host::Machine& m, host::DosFiles& files, RunReport& report,
                            const std::string& text);

}  // namespace ui
