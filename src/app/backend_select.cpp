/*
 * MakeBackend turns the --display choice into a host::Backend. Headless always gets one; window
 * and terminal each try their backend once and turn its failure into a one-line error that points
 * to the other displays. Auto tries the window, then the terminal, and words its error and note by
 * whether SDL2 was missing or only the display. OpenWindow and OpenTerminal catch the backend
 * constructors' runtime_error and return null with the reason filled in, so MakeBackend itself
 * never throws for a backend that cannot start.
 */
#include "app/backend_select.h"

#include <unistd.h>

#include <stdexcept>

#include "host/terminal/backend_terminal.h"
#include "host/window/backend_window.h"

namespace app {

namespace {

// sdlMissing tells a machine without SDL2 from one without a display.
std::unique_ptr<host::Backend> OpenWindow(const char* sdlLibrary, std::string& reason,
                                          bool& sdlMissing) {
    // Cleared first, so a flag left by an earlier call never marks this attempt as missing SDL2.
    sdlMissing = false;
    try {
        return std::make_unique<host::WindowBackend>(sdlLibrary);
    } catch (const host::SdlMissing& e) {
        reason = e.what();
        sdlMissing = true;
        return nullptr;
    } catch (const std::runtime_error& e) {
        reason = e.what();
        return nullptr;
    }
}

std::unique_ptr<host::Backend> OpenTerminal(std::string& reason) {
    try {
        return std::make_unique<host::TerminalBackend>();
    } catch (const std::runtime_error& e) {
        reason = e.what();
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<host::Backend> MakeBackend(const HostOptions& options, std::string& error,
                                           std::string& note, const char* sdlLibrary) {
    std::string reason;
    bool sdlMissing = false;
    std::unique_ptr<host::Backend> backend;
    switch (options.Display) {
        case Display::Headless:
            return std::make_unique<host::HeadlessBackend>(options.Adapter);
        case Display::Window:
            backend = OpenWindow(sdlLibrary, reason, sdlMissing);
            if (!backend)
                error = "cannot open a window (" + reason +
                        "); use --display=terminal "
                        "or --display=headless";
            return backend;
        case Display::Terminal:
            backend = OpenTerminal(reason);
            if (!backend)
                error = "cannot use the terminal (" + reason + "); use --display=headless";
            return backend;
        case Display::Auto:
            break;
    }
    backend = OpenWindow(sdlLibrary, reason, sdlMissing);
    if (backend) return backend;
    // Empty when SDL2 loaded but no window opened: an absent display is not worth a note, and the
    // error below calls it "no display" instead.
    const std::string noWindow = sdlMissing ? "no window: " + reason : std::string();
    std::string terminalReason;
    // When either stream is not a terminal, no terminal is tried and terminalReason stays empty,
    // which chooses the plain "no terminal" wording below.
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        backend = OpenTerminal(terminalReason);
        if (backend) {
            // With SDL2 present the note is empty and nothing is printed; only a missing SDL2 is
            // reported alongside a working terminal.
            note = noWindow;
            return backend;
        }
    }
    // A terminal that is there but cannot be used (TERM=dumb) says why.
    const std::string noTerminal = terminalReason.empty()
                                       ? "no terminal"
                                       : "a terminal that cannot be used (" + terminalReason + ")";
    // With SDL2 missing and no terminal, for instance, this reads "no window: REASON; no terminal
    // either: use --display=headless".
    error = sdlMissing ? noWindow + "; " + noTerminal + " either: use --display=headless"
                       : "no display and " + noTerminal +
                             " to show the program on; use "
                             "--display=headless";
    return nullptr;
}

}  // namespace app
