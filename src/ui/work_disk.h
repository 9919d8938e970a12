// The work disk: its free space, the check before a step writes, its status line and its
// prompt.
#pragma once
#include "ui/session.h"

namespace ui {

// Writes and deletes the probe file ruready.now in WorkDisk, then sets FreeBytes (the free
// space of the file system holding WorkDisk). File errors raise.
void MeasureWorkDiskSpace(Session& session);
// Measures; FatalError "<RequiredBytes> free disk req'd." when FreeBytes < RequiredBytes.
void CheckWorkDiskSpace(Session& session);
// Row 24: "VDISK>" with WorkDisk, then the measured "Free Disk Space:".
void ShowWorkDiskLine(Session& session);
// Row 24: "VDISK->"; a non-empty answer replaces WorkDisk, which then ends with '/'.
void AskWorkDisk(Session& session);

}  // namespace ui
