// The work disk: its free space, the check before a step writes, its status line and its
// prompt.
#pragma once
#include <string>

#include "host/dos_files.h"
#include "host/machine.h"
#include "ui/records.h"

namespace ui {

// Writes and deletes the probe file ruready.now in the folder dir (so that a folder that cannot
// be written shows now), then returns the free space of the file system holding it. File
// errors raise.
float MeasureFreeSpace(host::DosFiles& files, const std::string& dir);
// FatalError "<required> free disk req'd." when dir has less room than required.
void CheckFreeSpace(host::DosFiles& files, const std::string& dir, float required);
// The same for the work disk's Path: sets FreeBytes; RequiredBytes is what is checked.
void MeasureWorkDiskSpace(host::DosFiles& files, WorkDisk& disk);
void CheckWorkDiskSpace(host::DosFiles& files, WorkDisk& disk);
// Row 24: "VDISK>" with the work disk's Path, then the measured "Free Disk Space:".
void ShowWorkDiskLine(host::Machine& m, host::DosFiles& files, WorkDisk& disk);
// Row 24: "VDISK->"; a non-empty answer replaces the Path, which then ends with '/'.
void AskWorkDisk(host::Machine& m, WorkDisk& disk);

}  // namespace ui
