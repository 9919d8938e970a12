// Runs the program on a host and turns every way it can end into an exit status.
#pragma once
#include "steps/steps.h"
#include "ui/session.h"

namespace app {

inline constexpr int ExitScriptExhausted = 3;
inline constexpr int ExitClosed = 4;
inline constexpr int ExitBadOption = 64;
inline constexpr int ExitDumpFailed = 74;

// 0 quit, 1 fatal message, 2 GIF work file not created, 3 key script used up while waiting,
// 4 window closed or interrupted. Every file is closed on return.
int RunToExit(ui::Session& session);
// The same, entering the program's loop at a given step with the session prepared.
int RunToExitFrom(ui::Session& session, steps::Step first);

}  // namespace app
