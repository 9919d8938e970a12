// Chooses how the program is shown: a window, the terminal, or nothing (headless).
#pragma once
#include <memory>
#include <string>

#include "app/options.h"
#include "host/backend.h"
#include "host/window/backend_window.h"

namespace app {

// The backend for --display. auto takes a window when SDL opens one, else the terminal when
// standard input and output are terminals. On failure returns null and sets error to one line.
// note gets a line worth telling even when a backend is found: auto found no SDL2 and took
// the terminal (the line names the Debian package). Only the window loads SDL2; tests name a
// library that does not exist as sdlLibrary to play a machine without it.
std::unique_ptr<host::Backend> MakeBackend(const HostOptions& options, std::string& error,
                                           std::string& note,
                                           const char* sdlLibrary = host::SdlLibrary);

}  // namespace app
