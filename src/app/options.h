// Options of the host (never of the program, which asks everything at its prompts).
#pragma once
#include <optional>
#include <string>

#include "host/backend.h"

namespace app {

enum class Display { Auto, Window, Terminal, Headless };

struct HostOptions {
    Display display = Display::Auto;
    host::Adapter adapter = host::Adapter::Vga;
    bool adapterGiven = false;
    std::string keys;
    bool keysGiven = false;
    std::string dumpScreen;
    std::string dumpImage;
    bool noDelay = false;
    bool quiet = false;  // nothing on standard error at the end
    bool help = false;
    bool version = false;
};

// Parses argv; on a bad option returns nullopt and sets error to a one-line message.
std::optional<HostOptions> ParseOptions(int argc, const char* const* argv, std::string& error);
const char* UsageText();

}  // namespace app
