// huewarp-export: HUEWARP's pictures and their sources as PNG files.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "export_command.h"
#include "export_files.h"
#include "host/command_line.h"
#include "huewarp_version.h"
#include "tool_error.h"

int main(int argc, char** argv) {
    // Under a file-size limit a write fails with EFBIG and is reported like a full disk, with no
    // file left half-written, instead of the signal ending the process mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const tools::ExportCommand command = tools::ParseExportCommand(arguments);
    switch (command.action) {
        case tools::ExportCommand::Action::Help:
            std::fputs(tools::ExportHelpText(), stdout);
            return 0;
        case tools::ExportCommand::Action::Version:
            std::puts("huewarp-export " HUEWARP_VERSION);
            return 0;
        case tools::ExportCommand::Action::Usage:
            std::fprintf(stderr, "%s\n",
                         host::UsageLine("huewarp-export", command.problem).c_str());
            return 2;
        case tools::ExportCommand::Action::Export:
            break;
    }
    try {
        tools::Export(command.request);
    } catch (const tools::ToolError& error) {
        std::fprintf(stderr, "huewarp-export: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huewarp-export: out of memory\n");
        return 1;
    }
    return 0;
}
