// Options of the host (never of the program, which asks everything at its prompts).
#pragma once
#include <optional>
#include <string>

#include "host/backend.h"

namespace app {

enum class Display { Auto, Window, Terminal, Headless };

struct HostOptions {
    app::Display Display = app::Display::Auto;
    host::Adapter Adapter = host::Adapter::Vga;
    bool AdapterGiven = false;
    std::string Keys;
    bool KeysGiven = false;
    std::string DumpScreen;
    std::string DumpImage;
    bool NoDelay = false;
    bool Quiet = false;  // nothing on standard error at the end
    bool Help = false;
    bool Version = false;
};

// Parses argv; on a bad option returns nullopt and sets error to a one-line message.
std::optional<HostOptions> ParseOptions(int argc, const char* const* argv, std::string& error);
const char* UsageText();

}  // namespace app
