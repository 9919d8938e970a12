// The command line of huewarp-prepare.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "prepared_source.h"

namespace prepare {

struct PrepareRequest {
    std::string input;
    std::optional<std::string> output;  // a GIF's name or a folder; none: the current folder
    PrepareSettings settings;
    bool force = false;  // an explicitly named GIF may replace a file of that name
};

struct PrepareCommand {
    enum class Action { Prepare, Help, Version, Usage } action = Action::Usage;
    PrepareRequest request;
    std::string problem;  // what is wrong with the command line (Action::Usage)
};

PrepareCommand ParsePrepareCommand(const std::vector<std::string>& arguments);
const char* PrepareHelpText();

}  // namespace prepare
