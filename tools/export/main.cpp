// huewarp-export: HUEWARP's pictures and their sources as PNG files.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "export_command.h"
#include "formats/png_writer.h"
#include "host/command_line.h"
#include "huewarp_version.h"
#include "screen_shape.h"
#include "tool_error.h"

int main(int argc, char** argv) {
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
            std::fprintf(stderr, "huewarp-export: %s%s\n", command.problem.c_str(),
                         std::string(host::SeeHelp).c_str());
            return 2;
        case tools::ExportCommand::Action::Export:
            break;
    }
    const tools::ExportRequest& request = command.request;
    try {
        tools::RgbImage picture = tools::LoadPicture(request.picture);
        if (request.aspect) picture = tools::ToScreenShape(picture);
        if (request.source) {
            tools::RgbImage source = tools::LoadPicture(*request.source);
            if (request.aspect) source = tools::ToScreenShape(source);
            picture = tools::PlaceSideBySide(source, picture);
        }
        std::string problem;
        if (!formats::WritePng(request.output, picture.rgb.data(), picture.width, picture.height,
                               problem)) {
            throw tools::ToolError("", problem);
        }
    } catch (const tools::ToolError& error) {
        std::fprintf(stderr, "huewarp-export: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huewarp-export: out of memory\n");
        return 1;
    }
    return 0;
}
