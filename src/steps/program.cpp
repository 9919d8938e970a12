#include "steps/program.h"

#include <optional>
#include <string>
#include <string_view>

#include "formats/ega_palette.h"
#include "formats/work_files.h"
#include "steps/generation_run.h"
#include "steps/picture_import.h"
#include "steps/secondary.h"
#include "steps/source_palette.h"
#include "steps/source_selection.h"
#include "steps/work_files.h"
#include "ui/error_trap.h"
#include "ui/shared_folders.h"
#include "ui/text_screen.h"

namespace steps {

namespace {

// Start-up's adapter test: without the 256-colour switch the run goes on in memory.
void TestAdapter(host::Machine& m, ui::Display& display) {
    if (!m.SetMode(host::VideoMode::Linear320x200)) {
        display.NoVga = true;
        return;
    }
    m.SetMode(host::VideoMode::Text);
    m.SetTextWindow(1, host::Machine::TextRows);
}

// Each step is handed the records it reads or writes.
Step Dispatch(ui::Session& s, ColourRun& colour, Step step) {
    switch (step) {
        case Step::MainMenu:
            return MainMenu(s.Machine, s.Source);
        case Step::SelectCapture:
            return SelectCapture(s.Machine, s.Files, s.Picker, s.Source);
        case Step::SelectPictureFile:
            return SelectPictureFile(s.Machine, s.Files, s.Picker, s.Source, s.WorkDisk);
        case Step::ReuseWorkFiles:
            return steps::ReuseWorkFiles(s.Machine, s.Files, s.Source, s.WorkDisk, s.Buffers);
        case Step::ImportPictureFile:
            return steps::ImportPictureFile(s.Machine, s.Files, s.Display, s.Source, s.WorkDisk,
                                            s.Buffers, s.Report, s.ExitStatus);
        case Step::AskOutputName:
            return AskOutputName(s.Machine, s.Files, s.Source, s.WorkDisk, s.Run, s.Report.Refused,
                                 false);
        case Step::AskOutputNameForWork:
            return AskOutputName(s.Machine, s.Files, s.Source, s.WorkDisk, s.Run, s.Report.Refused,
                                 true);
        case Step::LoadSourcePalette:
            return steps::LoadSourcePalette(s.Files, s.Source, s.Buffers);
        case Step::GenerationRun:
            return steps::GenerationRun(s.Machine, s.Files, s.Display, s.Source, s.Run, s.Buffers,
                                        s.Report, colour);
        case Step::SecondaryMenu:
            return steps::SecondaryMenu(s.Machine, s.Files, s.Display, s.Source, s.Run, s.Buffers,
                                        s.Report, colour);
        case Step::Quit:
            return QuitProgram(s.Machine, s.Files, s.WorkDisk, s.ExitStatus);
        case Step::Exit:
            break;
    }
    return Step::Exit;
}

// Closes every file however the run ends, also when the host ends it from under the program,
// and lets another HUEWARP have the folders this one worked in.
struct CloseFilesOnExit {
    host::DosFiles& Files;
    ~CloseFilesOnExit() {
        Files.CloseAll();
        Files.ReleaseFolders();
    }
};

}  // namespace

ui::ExitStatus RunProgram(ui::Session& session, ColourRun& colour) {
    return RunProgramFrom(session, colour, Step::Exit);
}

ui::ExitStatus RunProgramFrom(ui::Session& session, ColourRun& colour, Step first) {
    CloseFilesOnExit closer{session.Files};
    // Step::Exit as the first step means: start from the beginning.
    bool started = first != Step::Exit;
    Step step = first;
    std::optional<ui::FatalEnd> fatal;
    while (!fatal) {
        try {
            if (!started) {
                started = true;
                step = StartUp(session.Machine, session.Files, session.Display, session.Source,
                               session.WorkDisk, session.Buffers);
            }
            if (step == Step::Exit) break;
            step = Dispatch(session, colour, step);
        } catch (const host::FileError& e) {
            // The file-error trap: the error number chooses the message.
            fatal = ui::FatalEnd{ui::Condition::FileError, e.Number(), session.Source.Kind,
                                 ui::ErrorMessageFor(e.Number()), e.what()};
        } catch (const ui::FatalError& e) {
            fatal = ui::FatalEnd{e.Condition(), 0, session.Source.Kind, e.Text()};
        }
    }
    if (fatal) {
        session.ExitStatus =
            ui::ShowFatalMessage(session.Machine, session.Files, session.Report, *fatal);
    }
    return session.ExitStatus;
}

Step StartUp(host::Machine& m, host::DosFiles& files, ui::Display& display, ui::Source& source,
             ui::WorkDisk& disk, ui::PictureBuffers& buffers) {
    if (m.AdapterKind() == host::Adapter::Mono) {
        ui::ClearBand(m, 2, 24);
        display.NoVga = true;
    } else {
        m.SetMode(host::VideoMode::Text);
        m.ClearScreen();
        display.NoVga = false;
    }
    m.SetCursorVisible(false);
    source.Dir = files.CurrentPath();
    disk.Path = source.Dir;
    if (!display.NoVga) TestAdapter(m, display);

    ui::ShowTitleScreen(m);
    ui::ShowBoxedMessage(m, "Initializing ...", 23, 30);
    if (!files.FileExists(formats::EgaTableName))
        throw ui::FatalError(ui::Condition::EgaPltMissing);
    buffers.ImageBuffer.fill(0);
    buffers.LineBuffer.fill(0);
    ui::ShowBoxedMessage(m, " Press any key. ", 23, 10);
    m.WaitKey();
    return Step::MainMenu;
}

namespace {

// A line of the main menu: the key that chooses it, its text, where it stands and the step the
// key leads to.
struct MenuEntry {
    char Key;
    std::string_view Text;
    int Row;
    int Colour;
    Step Next;
};

// Printed in this order; the last line printed is where a script that runs out here waited.
constexpr MenuEntry MainMenuEntries[] = {
    {'E', "[E]GA  640 x 350 x 16 (captured)", 11, 15, Step::SelectCapture},
    {'X', "[X]EGA 640 x 480 x 16 (captured)", 12, 15, Step::SelectCapture},
    {'V', "[V]GA  640 x 480 x 16 (captured)", 13, 15, Step::SelectCapture},
    {'G', "[G]IF  with 16 or less colors   ", 15, 10, Step::SelectPictureFile},
    {'T', "[T]EMP files previously created ", 16, 10, Step::ReuseWorkFiles},
    {'Q', "[Q]uit to DOS                   ", 18, 2, Step::Quit},
};

}  // namespace

Step MainMenu(host::Machine& m, ui::Source& source) {
    ui::ClearBand(m, 9, 23);
    ui::PrintCentred(m, "Select Input File Type", 9, 2);
    for (const MenuEntry& entry : MainMenuEntries) {
        ui::PrintCentred(m, entry.Text, entry.Row, entry.Colour);
    }
    for (;;) {
        const host::Key key = m.WaitKey().Upper();
        source.Kind = key.Extended ? 0 : static_cast<char>(key.Code);
        for (const MenuEntry& entry : MainMenuEntries) {
            if (entry.Key == source.Kind) {
                ui::ClearBand(m, 9, 22);
                return entry.Next;
            }
        }
        // A refused key: the band blanked and the menu drawn again would be this very screen,
        // so it stays as it is and the key costs a beep.
        m.Beep();
    }
}

namespace {

// Runs a deletion; the first failure is kept, and the rest still go.
template <typename Delete>
void DeleteKeepingFirstFailure(std::optional<host::FileError>& first, Delete&& remove) {
    try {
        remove();
    } catch (const host::FileError& e) {
        if (!first) first = e;
    }
}

// TEMP.RAW in any letter case on a work disk. A disk this host cannot name (a drive letter
// recorded on another machine) holds nothing to delete; a folder that is gone (an unmounted RAM
// disk) lists nothing.
void DeleteRawOn(host::DosFiles& files, const std::string& disk) {
    try {
        files.DeleteMatching(disk, formats::work_file::Raw);
    } catch (const host::FileError& e) {
        if (e.Number() != host::error::BadFileName) throw;
    }
}

}  // namespace

// Only the files the program makes go, in any letter case: a user's own temp.txt stays. TEMP.IMG
// goes first, so that a set only partly deleted is never offered; every file that can go goes,
// and the first one that cannot is reported with its name and the reason.
void DeleteWorkFiles(host::DosFiles& files, const ui::WorkDisk& disk) {
    namespace work_file = formats::work_file;
    ui::LockFolders(files, {ui::CurrentFolder, disk.Path});
    // The recorded work disk is read as the reuse reads it, so both mean the same TEMP.RAW.
    const std::optional<std::string> recorded = work_file::ReadDiskRecord(files);
    if (recorded) ui::LockFolders(files, {*recorded});
    files.Close(files.CreateOrRaiseByErrno(work_file::QuitMarker));
    std::optional<host::FileError> failed;
    const std::string here = files.CurrentPath();
    DeleteKeepingFirstFailure(failed, [&] { files.DeleteMatching(here, work_file::ImageSize); });
    if (recorded) DeleteKeepingFirstFailure(failed, [&] { DeleteRawOn(files, *recorded); });
    DeleteKeepingFirstFailure(failed, [&] { DeleteRawOn(files, disk.Path); });
    for (const std::string_view name :
         {work_file::Palette, work_file::Offsets, work_file::DiskRecord, work_file::QuitMarker})
        DeleteKeepingFirstFailure(failed, [&] { files.DeleteMatching(here, name); });
    if (failed) throw *failed;
}

Step QuitProgram(host::Machine& m, host::DosFiles& files, const ui::WorkDisk& disk,
                 ui::ExitStatus& exitStatus) {
    ui::ClearBand(m, 9, 23);
    ui::ShowBoxedMessage(m, "Delete TEMP files ? [Y/n]", 14, 15);
    if (m.WaitKey().Upper().Is('Y')) DeleteWorkFiles(files, disk);
    m.SetMode(host::VideoMode::Text);
    ui::ShowTitleScreen(m);
    m.Locate(21, 1);
    exitStatus = ui::ExitStatus::Quit;
    return Step::Exit;
}

}  // namespace steps
