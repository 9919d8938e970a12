// The companion tools as the person can type them where the program ran: the commands its
// closing lines name.
#pragma once
#include <filesystem>
#include <string>

namespace app {

// `name` by its bare name when the PATH (`searchPath`, colon-separated) finds that very program,
// else by its absolute path: beside the program (`program`'s folder) or in its tools/ folder
// (the build's layout); by its bare name when it is neither (installed elsewhere).
std::string ToolCommand(const std::string& name, const std::filesystem::path& program,
                        const std::string& searchPath);

// The same for the program running now (from /proc/self/exe and $PATH); empty in the web page,
// where there is no shell to type a command in.
std::string ToolCommandHere(const std::string& name);

}  // namespace app
