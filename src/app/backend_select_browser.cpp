// The page's build: the canvas of the page, or headless (node, scripted runs). There is no
// window or terminal to fall back on there.
#include <stdexcept>

#include "app/backend_select.h"
#include "host/browser/backend_browser.h"

namespace app {

std::unique_ptr<host::Backend> MakeBackend(const HostOptions& options, std::string& error,
                                           std::string& /*note*/, const char* /*sdlLibrary*/) {
    switch (options.Display) {
        case Display::Headless:
            return std::make_unique<host::HeadlessBackend>(options.Adapter);
        case Display::Terminal:
            error = "no terminal in the page; use --display=headless";
            return nullptr;
        case Display::Auto:
        case Display::Window:
            break;
    }
    try {
        return std::make_unique<host::BrowserBackend>();
    } catch (const std::runtime_error& e) {
        error = std::string(e.what()) + "; use --display=headless";
        return nullptr;
    }
}

}  // namespace app
