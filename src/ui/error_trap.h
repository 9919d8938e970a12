// The fatal-message path and the file-error trap's messages.
#pragma once
#include <stdexcept>
#include <string>

#include "ui/exit_status.h"
#include "ui/session.h"

namespace ui {

// A condition the program detected itself: the text goes to the fatal-message path.
class FatalError : public std::runtime_error {
  public:
    explicit FatalError(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

// Sets ErrorText and raises FatalError; the driver's loop shows it and ends the program.
[[noreturn]] void Fail(Session& session, std::string text);

std::string ErrorMessageFor(int number);

// Blanks the work area, beeps, shows ErrorText framed on row 14 and waits for a key.
// Returns the exit status Fatal.
ExitStatus ShowFatalMessage(Session& session);

}  // namespace ui
