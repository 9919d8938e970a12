#include "ui/work_disk.h"

#include <algorithm>
#include <string>

#include "ui/error_trap.h"
#include "ui/number_format.h"
#include "ui/path_text.h"
#include "ui/text_screen.h"

namespace ui {

namespace {
constexpr int LineRow = 24;
constexpr int FreeLabelCol = 53;  // "Free Disk Space:" of a number of up to 9 digits
constexpr int FreeDigits = 9;
constexpr std::string_view FreeLabel = "Free Disk Space:";
constexpr std::string_view ProbeName = "ruready.now";
}  // namespace

float MeasureFreeSpace(host::DosFiles& files, const std::string& dir) {
    // No drive letters here: the "drive" is the file system holding the directory, and the
    // probe goes into that directory so that a missing or read-only one shows now.
    const std::string probe = dir + std::string(ProbeName);
    const int handle = files.CreateOrRaiseByErrno(probe);
    try {
        files.Write(handle, dir.data(), dir.size());
        files.Close(handle);
    } catch (const host::FileError&) {
        // A full or failing disk still gets its probe removed before the trap ends the run.
        if (files.IsOpen(handle)) {
            try {
                files.Close(handle);
            } catch (const host::FileError&) {
            }
        }
        try {
            files.Delete(probe);
        } catch (const host::FileError&) {
        }
        throw;
    }
    files.Delete(probe);
    return static_cast<float>(files.FreeBytes(dir));
}

namespace {

// Equal amounts pass.
void RefuseWhenShort(float freeBytes, float required) {
    if (freeBytes < required) throw FatalError(Condition::WorkDiskTooSmall, FormatSingle(required));
}

}  // namespace

void CheckFreeSpace(host::DosFiles& files, const std::string& dir, float required) {
    RefuseWhenShort(MeasureFreeSpace(files, dir), required);
}

void MeasureWorkDiskSpace(host::DosFiles& files, WorkDisk& disk) {
    disk.FreeBytes = MeasureFreeSpace(files, disk.Path);
}

void CheckWorkDiskSpace(host::DosFiles& files, WorkDisk& disk) {
    MeasureWorkDiskSpace(files, disk);
    RefuseWhenShort(disk.FreeBytes, disk.RequiredBytes);
}

void ShowWorkDiskLine(host::Machine& m, host::DosFiles& files, WorkDisk& disk) {
    m.SetColour(14);
    // The directory gets the columns up to one blank before the label; a longer one shows its
    // end. Blanked first so that nothing of a longer earlier answer stays beside it.
    const auto showDisk = [&](int labelCol) {
        PrintAt(m, LineRow, 1, std::string(79, ' '));
        const auto dirWidth = static_cast<std::size_t>(labelCol - 1 - 6 - 1);
        PrintAt(m, LineRow, 1, "VDISK>" + std::string(TailToFit(UpperCased(disk.Path), dirWidth)));
    };
    // Shown before the measurement, so a work disk that fails it is on the screen.
    showDisk(FreeLabelCol);
    MeasureWorkDiskSpace(files, disk);
    const auto freeBytes = static_cast<long>(RoundHalfEvenWide(disk.FreeBytes));
    // A free space of more than 9 digits widens its field to the left, with one blank kept
    // after the label: the number still ends in column 77 and the label moves left with it.
    const int digits = static_cast<int>(std::to_string(freeBytes).size());
    const int width = digits > FreeDigits ? digits + 1 : FreeDigits;
    const int labelCol = FreeLabelCol - (width - FreeDigits);
    if (labelCol != FreeLabelCol) showDisk(labelCol);
    PrintAt(m, LineRow, labelCol, std::string(FreeLabel) + FormatField(freeBytes, width));
}

void AskWorkDisk(host::Machine& m, WorkDisk& disk) {
    std::string answer = AskPathLine(m, LineRow, "VDISK->");
    if (!answer.empty()) disk.Path = std::move(answer);
    EndWithSeparator(disk.Path);
}

}  // namespace ui
