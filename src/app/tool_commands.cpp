#include "app/tool_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

bool IsProgram(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The program the shell would run for `name`: the first match in the PATH's folders (an empty
// entry is the current folder, as the shell takes it).
std::optional<fs::path> FoundOnPath(const std::string& name, const std::string& searchPath) {
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = searchPath.substr(start, end - start);
        const fs::path candidate = (folder.empty() ? fs::path(".") : fs::path(folder)) / name;
        if (IsProgram(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string ToolCommand(const std::string& name, const fs::path& program,
                        const std::string& searchPath) {
    std::optional<fs::path> beside;
    for (const fs::path& candidate :
         {program.parent_path() / "tools" / name, program.parent_path() / name}) {
        if (IsProgram(candidate)) {
            beside = candidate;
            break;
        }
    }
    if (!beside) return name;
    const std::optional<fs::path> onPath = FoundOnPath(name, searchPath);
    std::error_code ec;
    if (onPath && fs::equivalent(*onPath, *beside, ec)) return name;
    const fs::path whole = fs::absolute(*beside, ec).lexically_normal();
    return ec ? beside->string() : whole.string();
}

std::string ToolCommandHere(const std::string& name) {
#ifdef __EMSCRIPTEN__
    // web page: no tool to type there; the page exports the pictures in its list of results.
    (void)name;
    return {};
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return name;
    const char* searchPath = std::getenv("PATH");
    return ToolCommand(name, self, searchPath != nullptr ? searchPath : "");
#endif
}

}  // namespace app
