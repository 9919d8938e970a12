// The command line of huewarp-export.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "picture_source.h"

namespace tools {

struct ExportRequest {
    std::vector<PictureSource> pictures;  // one, or several into a folder
    std::optional<PictureSource> source;  // --side-by-side: shown on the left
    // The PNG of each picture (empty when only the palette is written).
    std::vector<std::string> outputs;
    bool aspect = false;
    bool trueColour = false;  // --rgb
    std::string paletteOut;   // --palette-out: empty for none
};

struct ExportCommand {
    enum class Action { Export, Help, Version, Usage } action = Action::Usage;
    ExportRequest request;
    std::string problem;  // what is wrong with the command line (Action::Usage)
};

ExportCommand ParseExportCommand(const std::vector<std::string>& arguments);
const char* ExportHelpText();

}  // namespace tools
