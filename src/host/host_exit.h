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

// The person closed the window or interrupted the program (exit status 4).
class HostClosed : public std::runtime_error {
  public:
    HostClosed() : std::runtime_error("closed by the user") {}
};

}  // namespace host
