// What huewarp-export writes for a request: every picture read first, then each PNG and the
// palette file, each appearing under its name only when whole.
#pragma once
#include "export_command.h"

namespace tools {

// Throws ToolError naming the file at fault, with the system's reason where there is one. A
// file not written leaves nothing behind; PNGs written before it stay, each whole.
void Export(const ExportRequest& request);

}  // namespace tools
