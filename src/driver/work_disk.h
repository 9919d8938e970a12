// The work disk: its free space, the check before a step writes, and its status line.
#pragma once
#include "driver/session.h"

namespace driver {

// Writes and deletes the probe file in WorkDisk, then sets FreeBytes (file errors raise).
void MeasureWorkDiskSpace(Session& session);
// ErrorText = RequiredBytes + " free disk req'd."; measures; fails when FreeBytes < RequiredBytes.
void CheckWorkDiskSpace(Session& session);

}  // namespace driver
