#include "ui/work_disk.h"

#include <algorithm>
#include <cmath>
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

void MeasureWorkDiskSpace(Session& session) {
    SessionState& st = session.state;
    host::DosFiles& files = session.files;
    // No drive letters here: the "drive" is the file system holding the work-disk directory,
    // and the probe goes into that directory so that a missing or read-only one shows now.
    const std::string probe = st.WorkDisk + std::string(ProbeName);
    const int handle = files.CreateFile(probe);
    try {
        files.Write(handle, st.WorkDisk.data(), st.WorkDisk.size());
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
    st.FreeBytes = static_cast<float>(files.FreeBytes(st.WorkDisk));
}

void CheckWorkDiskSpace(Session& session) {
    SessionState& st = session.state;
    MeasureWorkDiskSpace(session);
    if (st.FreeBytes < st.RequiredBytes)
        throw FatalError(FormatSingle(st.RequiredBytes) + " free disk req'd.");
}

void ShowWorkDiskLine(Session& session) {
    host::Machine& m = session.machine;
    m.SetColour(14);
    // The directory gets the columns up to one blank before the label; a longer one shows its
    // end. Blanked first so that nothing of a longer earlier answer stays beside it.
    const auto showDisk = [&](int labelCol) {
        PrintAt(m, LineRow, 1, std::string(79, ' '));
        const auto dirWidth = static_cast<std::size_t>(labelCol - 1 - 6 - 1);
        PrintAt(m, LineRow, 1,
                "VDISK>" + std::string(TailToFit(UpperCased(session.state.WorkDisk), dirWidth)));
    };
    // Shown before the measurement, so a work disk that fails it is on the screen.
    showDisk(FreeLabelCol);
    MeasureWorkDiskSpace(session);
    const long freeBytes = std::lrint(session.state.FreeBytes);
    // A free space of more than 9 digits widens its field to the left, with one blank kept
    // after the label: the number still ends in column 77 and the label moves left with it.
    const int digits = static_cast<int>(std::to_string(freeBytes).size());
    const int width = digits > FreeDigits ? digits + 1 : FreeDigits;
    const int labelCol = FreeLabelCol - (width - FreeDigits);
    if (labelCol != FreeLabelCol) showDisk(labelCol);
    PrintAt(m, LineRow, labelCol, std::string(FreeLabel) + FormatField(freeBytes, width));
}

void AskWorkDisk(Session& session) {
    std::string answer = AskPathLine(session.machine, LineRow, "VDISK->");
    if (!answer.empty()) session.state.WorkDisk = std::move(answer);
    EndWithSeparator(session.state.WorkDisk);
}

}  // namespace ui
