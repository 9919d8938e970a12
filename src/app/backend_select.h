// Chooses how the program is shown: a window, the terminal, or nothing (headless).
#pragma once
#include <memory>
#include <string>

#include "app/options.h"
#include "host/backend.h"

namespace app {

// The backend for --display. auto takes a window when SDL opens one, else the terminal when
// standard input and output are terminals. On failure returns null and sets error to one line.
std::unique_ptr<host::Backend> MakeBackend(const HostOptions& options, std::string& error);

}  // namespace app
