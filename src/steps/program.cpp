#include "steps/program.h"

#include <optional>
#include <string>

#include "formats/work_files.h"
#include "steps/capture_import.h"
#include "steps/generation_run.h"
#include "steps/gif_reader.h"
#include "steps/secondary.h"
#include "steps/source_selection.h"
#include "steps/work_files.h"
#include "ui/error_trap.h"
#include "ui/text_screen.h"

namespace steps {

namespace {

// Start-up's adapter test: without the 256-colour switch the run goes on in memory.
void AdapterTrap(ui::Session& session) {
    session.state.NoVga = true;
}

void TestAdapter(ui::Session& session) {
    host::Machine& m = session.machine;
    if (!m.SetMode(host::VideoMode::Linear320x200)) {
        AdapterTrap(session);
        return;
    }
    m.SetMode(host::VideoMode::Text);
    m.SetTextWindow(1, host::Machine::TextRows);
}

Step Dispatch(ui::Session& session, ColourRun& colour, Step step) {
    switch (step) {
        case Step::MainMenu:
            return MainMenu(session);
        case Step::SelectCapture:
            return SelectCapture(session);
        case Step::SelectGif:
            return SelectGif(session);
        case Step::ReuseWorkFiles:
            return steps::ReuseWorkFiles(session);
        case Step::ImportGif:
            return steps::ImportGif(session);
        case Step::AskOutputName:
            return AskOutputName(session, false);
        case Step::AskOutputNameForWork:
            return AskOutputName(session, true);
        case Step::LoadSourcePalette:
            return steps::LoadSourcePalette(session);
        case Step::GenerationRun:
            return steps::GenerationRun(session, colour);
        case Step::SecondaryMenu:
            return steps::SecondaryMenu(session, colour);
        case Step::Quit:
            return QuitProgram(session);
        case Step::Exit:
            break;
    }
    return Step::Exit;
}

// Closes every file however the run ends, also when the host ends it from under the program.
struct CloseFilesOnExit {
    host::DosFiles& files;
    ~CloseFilesOnExit() { files.CloseAll(); }
};

}  // namespace

bool FileExists(ui::Session& session, std::string_view name) {
    return session.files.FileExists(name);
}

std::string GetCurrentPath(ui::Session& session) {
    return session.files.CurrentPath();
}

ui::ExitStatus RunProgram(ui::Session& session, ColourRun& colour) {
    return RunProgramFrom(session, colour, Step::Exit);
}

ui::ExitStatus RunProgramFrom(ui::Session& session, ColourRun& colour, Step first) {
    CloseFilesOnExit closer{session.files};
    // Step::Exit as the first step means: start from the beginning.
    bool started = first != Step::Exit;
    Step step = first;
    for (;;) {
        try {
            if (!started) {
                started = true;
                step = StartUp(session);
            }
            if (step == Step::Exit) break;
            step = Dispatch(session, colour, step);
        } catch (const host::FileError& e) {
            // The file-error trap: the error number chooses the message.
            session.exitStatus = ui::ShowFatalMessage(session, ui::ErrorMessageFor(e.Number()));
            break;
        } catch (const ui::FatalError& e) {
            session.exitStatus = ui::ShowFatalMessage(session, e.Text());
            break;
        }
    }
    return session.exitStatus;
}

Step StartUp(ui::Session& session) {
    host::Machine& m = session.machine;
    ui::SessionState& st = session.state;
    if (m.AdapterKind() == host::Adapter::Mono) {
        ui::ClearBand(m, 2, 24);
        st.NoVga = true;
    } else {
        m.SetMode(host::VideoMode::Text);
        m.ClearScreen();
        st.NoVga = false;
    }
    m.SetCursorVisible(false);
    st.SourceDir = GetCurrentPath(session);
    st.WorkDisk = st.SourceDir;
    if (!st.NoVga) TestAdapter(session);

    ui::ShowTitleScreen(m);
    ui::ShowBoxedMessage(m, "Initializing ...", 23, 30);
    if (!FileExists(session, "EGA.PLT"))
        throw ui::FatalError("EGA.PLT file missing.  Program aborting.");
    session.ImageBuffer.fill(0);
    session.LineBuffer.fill(0);
    ui::ShowBoxedMessage(m, " Press any key. ", 23, 10);
    m.WaitKey();
    return Step::MainMenu;
}

Step MainMenu(ui::Session& session) {
    host::Machine& m = session.machine;
    for (;;) {
        ui::ClearBand(m, 9, 23);
        ui::PrintCentred(m, "Select Input File Type", 9, 2);
        ui::PrintCentred(m, "[E]GA  640 x 350 x 16 (captured)", 11, 15);
        ui::PrintCentred(m, "[X]EGA 640 x 480 x 16 (captured)", 12, 15);
        ui::PrintCentred(m, "[V]GA  640 x 480 x 16 (captured)", 13, 15);
        ui::PrintCentred(m, "[G]IF  with 16 or less colors   ", 15, 10);
        ui::PrintCentred(m, "[T]EMP files previously created ", 16, 10);
        ui::PrintCentred(m, "[Q]uit to DOS                   ", 18, 2);
        const host::Key key = m.WaitKey().Upper();
        session.state.SourceKind = key.extended ? 0 : static_cast<char>(key.code);
        ui::ClearBand(m, 9, 22);
        switch (session.state.SourceKind) {
            case 'Q':
                return Step::Quit;
            case 'G':
                return Step::SelectGif;
            case 'T':
                return Step::ReuseWorkFiles;
            case 'E':
            case 'X':
            case 'V':
                return Step::SelectCapture;
            default:
                m.Beep();
        }
    }
}

namespace {

// TEMP.RAW in any letter case on a work disk; a disk that is gone (an unmounted RAM disk)
// holds nothing to delete.
void DeleteRawOn(host::DosFiles& files, const std::string& disk) {
    try {
        files.DeleteMatching(disk, formats::work_file::Raw);
    } catch (const host::FileError&) {
    }
}

}  // namespace

// Only the files the program makes go, in any letter case: a user's own temp.txt stays.
void DeleteWorkFiles(ui::Session& session) {
    namespace work_file = formats::work_file;
    host::DosFiles& files = session.files;
    files.Close(files.CreateFile(work_file::QuitMarker));
    // The recorded work disk is read as the reuse reads it, so both mean the same TEMP.RAW.
    if (const std::optional<std::string> recorded = work_file::ReadDiskRecord(files))
        DeleteRawOn(files, *recorded);
    DeleteRawOn(files, session.state.WorkDisk);
    const std::string here = GetCurrentPath(session);
    for (const std::string_view name :
         {work_file::Palette, work_file::Offsets, work_file::ImageSize, work_file::DiskRecord,
          work_file::QuitMarker})
        files.DeleteMatching(here, name);
}

Step QuitProgram(ui::Session& session) {
    host::Machine& m = session.machine;
    ui::ClearBand(m, 9, 23);
    ui::ShowBoxedMessage(m, "Delete TEMP files ? [Y/n]", 14, 15);
    if (m.WaitKey().Upper().Is('Y')) DeleteWorkFiles(session);
    m.SetMode(host::VideoMode::Text);
    ui::ShowTitleScreen(m);
    m.Locate(21, 1);
    session.exitStatus = ui::ExitStatus::Quit;
    return Step::Exit;
}

}  // namespace steps
