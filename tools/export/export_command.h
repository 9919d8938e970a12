// The command line of huewarp-export.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "picture_source.h"

namespace tools {

struct ExportRequest {
    PictureSource picture;
    std::optional<PictureSource> source;  // --side-by-side: shown on the left
    std::string output;
    bool aspect = false;
};

struct ExportCommand {
    enum class Action { Export, Help, Version, Usage } action = Action::Usage;
    ExportRequest request;
    std::string problem;  // what is wrong with the command line (Action::Usage)
};

ExportCommand ParseExportCommand(const std::vector<std::string>& arguments);
const char* ExportHelpText();

}  // namespace tools
