// Start-up, the main menu, the quit routine and the loop that dispatches the screens.
#pragma once
#include <string>
#include <string_view>

#include "driver/session.h"
#include "driver/steps.h"

namespace driver {

// Runs the whole program and returns its exit status: 0 after the quit routine, 1 after a
// fatal message, 2 after the stop of the GIF import. Host exits (key script used up, window
// closed) propagate as their exceptions after every file has been closed.
int RunProgram(Session& session);
// The same loop entered at a given step, with the session already set up (tests, tools).
int RunProgramFrom(Session& session, Step first);

Step StartUp(Session& session);
Step MainMenu(Session& session);
Step QuitProgram(Session& session);

// True when the file can be opened for reading; nothing is created or changed.
bool FileExists(Session& session, std::string_view name);
// The working directory ending with '/'.
std::string GetCurrentPath(Session& session);

}  // namespace driver
