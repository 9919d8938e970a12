#include "app/backend_select.h"

#include <unistd.h>

#include <stdexcept>

#include "host/terminal/backend_terminal.h"
#include "host/window/backend_window.h"

namespace app {

namespace {

std::unique_ptr<host::Backend> OpenWindow(std::string& reason) {
    try {
        return std::make_unique<host::WindowBackend>();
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

std::unique_ptr<host::Backend> MakeBackend(const HostOptions& options, std::string& error) {
    std::string reason;
    std::unique_ptr<host::Backend> backend;
    switch (options.display) {
        case Display::Headless:
            return std::make_unique<host::HeadlessBackend>(options.adapter);
        case Display::Window:
            backend = OpenWindow(reason);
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
    backend = OpenWindow(reason);
    if (backend) return backend;
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        backend = OpenTerminal(reason);
        if (backend) return backend;
    }
    error = "no display and no terminal to show the program on; use --display=headless";
    return nullptr;
}

}  // namespace app
