// Ways the host ends a run from under the program: neither is a file error, so no trap of
// the program catches them; they travel up to the entry point, which picks the exit status.
#pragma once
#include <stdexcept>

namespace host {

// A headless key script ran out while the program waited for a key (exit status 3).
class ScriptExhausted : public std::runtime_error {
  public:
    ScriptExhausted() : std::runtime_error("key script used up while waiting for a key") {}
};

// The status the process ends with when the person ends the run. The program's table of exit
// statuses holds the same number; the host needs it for the one way out that cannot go through
// the program: a second interrupt while the first is still on its way out.
inline constexpr int ClosedExitStatus = 4;

// The person closed the window or interrupted the program (exit status ClosedExitStatus).
class HostClosed : public std::runtime_error {
  public:
    HostClosed() : std::runtime_error("closed by the user") {}
};

}  // namespace host
