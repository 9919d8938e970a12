// The work disk: its free space, the check before a step writes, its status line and its
// prompt.
#pragma once
#include "host/dos_files.h"
#include "host/machine.h"
#include "ui/records.h"

namespace ui {

// Writes and deletes the probe file ruready.now in the work disk's Path, then sets FreeBytes
// (the free space of the file system holding it). File errors raise.
void MeasureWorkDiskSpace(host::DosFiles& files, WorkDisk& disk);
// Measures; FatalError "<RequiredBytes> free disk req'd." when FreeBytes < RequiredBytes.
void CheckWorkDiskSpace(host::DosFiles& files, WorkDisk& disk);
// Row 24: "VDISK>" with the work disk's Path, then the measured "Free Disk Space:".
void ShowWorkDiskLine(host::Machine& m, host::DosFiles& files, WorkDisk& disk);
// Row 24: "VDISK->"; a non-empty answer replaces the Path, which then ends with '/'.
void AskWorkDisk(host::Machine& m, WorkDisk& disk);

}  // namespace ui
