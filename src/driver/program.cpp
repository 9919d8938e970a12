/*
 * Runs the program as a chain of screens: each step handler returns the next Step, and
 * RunProgramFrom feeds it back through Dispatch until Step::Exit. StartUp runs first and only
 * once; it sets NoVga from the adapter and requires EGA.PLT. MainMenu turns a key into the next
 * step, and QuitProgram can delete the work files and sets exit status 0. A file error or fatal
 * error thrown inside a step ends the loop through the fatal message, and files are closed on
 * every way out.
 */
#include "driver/program.h"

#include "colourgen/generation_run.h"
#include "display/secondary.h"
#include "driver/error_trap.h"
#include "driver/source_selection.h"
#include "driver/text_items.h"
#include "driver/text_screen.h"
#include "import/capture_import.h"
#include "import/gif_reader.h"
#include "import/work_files.h"

namespace driver {

namespace {

// Start-up's adapter test: without the 256-colour switch the run goes on in memory.
void AdapterTrap(Session& session) { session.state.NoVga = true; }

// If the switch to the 320x200 256-colour mode fails, the session is marked NoVga. If it succeeds,
// the screen goes straight back to text mode with the full text window.
void TestAdapter(Session& session) {
    host::Machine& m = session.machine;
    if (!m.SetMode(host::VideoMode::Linear320x200)) {
        AdapterTrap(session);
        return;
    }
    m.SetMode(host::VideoMode::Text);
    m.SetTextWindow(1, host::Machine::TextRows);
}

Step Dispatch(Session& session, Step step) {
    switch (step) {
        case Step::MainMenu: return MainMenu(session);
        case Step::SelectCapture: return SelectCapture(session);
        case Step::SelectGif: return SelectGif(session);
        case Step::ReuseWorkFiles: return import::ReuseWorkFiles(session);
        case Step::ImportGif: return import::ImportGif(session);
        case Step::AskOutputName: return AskOutputName(session, false);
        case Step::AskOutputNameForWork: return AskOutputName(session, true);
        case Step::LoadSourcePalette: return import::LoadSourcePalette(session);
        case Step::GenerationRun: return colourgen::GenerationRun(session);
        case Step::SecondaryMenu: return display::SecondaryMenu(session);
        case Step::Quit: return QuitProgram(session);
        case Step::Exit: break;
    }
    // Step::Exit, and any value outside the cases, yields Exit, which ends the loop.
    return Step::Exit;
}

// Closes every file however the run ends, also when the host ends it from under the program.
struct CloseFilesOnExit {
    host::DosFiles& files;
    ~CloseFilesOnExit() { files.CloseAll(); }
};

}  // namespace

bool FileExists(Session& session, std::string_view name) { return session.files.FileExists(name); }

std::string GetCurrentPath(Session& session) { return session.files.CurrentPath(); }

int RunProgram(Session& session) { return RunProgramFrom(session, Step::Exit); }

int RunProgramFrom(Session& session, Step first) {
    CloseFilesOnExit closer{session.files};
    // Step::Exit as the first step means: start from the beginning.
    bool started = first != Step::Exit;
    Step step = first;
    for (;;) {
        try {
            // StartUp runs inside the try, so its failures reach the same traps as any step's.
            if (!started) {
                started = true;
                step = StartUp(session);
            }
            if (step == Step::Exit) break;
            step = Dispatch(session, step);
        } catch (const host::FileError& e) {
            // The file-error trap: the error number chooses the message.
            session.state.ErrorText = ErrorMessageFor(e.Number());
            // Either trap ends the loop with the status ShowFatalMessage returns. Any other
            // exception leaves the function, and the closer still closes every file.
            session.exitStatus = ShowFatalMessage(session);
            break;
        } catch (const FatalError&) {
            session.exitStatus = ShowFatalMessage(session);
            break;
        }
    }
    return session.exitStatus;
}

Step StartUp(Session& session) {
    host::Machine& m = session.machine;
    SessionState& st = session.state;
    // A monochrome adapter gets NoVga at once and skips the mode test; other adapters start in
    // cleared text mode and are tested.
    if (m.AdapterKind() == host::Adapter::Mono) {
        ClearBand(m, 2, 24);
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

    ShowTitleScreen(m);
    ShowBoxedMessage(m, "Initializing ...", 23, 30);
    // EGA.PLT is checked before the buffers are cleared or any key is awaited.
    if (!FileExists(session, "EGA.PLT")) Fail(session, "EGA.PLT file missing.  Program aborting.");
    session.ImageBuffer.fill(0);
    session.LineBuffer.fill(0);
    ShowBoxedMessage(m, " Press any key. ", 23, 10);
    m.WaitKey();
    return Step::MainMenu;
}

Step MainMenu(Session& session) {
    host::Machine& m = session.machine;
    for (;;) {
        ClearBand(m, 9, 23);
        PrintCentred(m, "Select Input File Type", 9, 2);
        PrintCentred(m, "[E]GA  640 x 350 x 16 (captured)", 11, 15);
        PrintCentred(m, "[X]EGA 640 x 480 x 16 (captured)", 12, 15);
        PrintCentred(m, "[V]GA  640 x 480 x 16 (captured)", 13, 15);
        PrintCentred(m, "[G]IF  with 16 or less colors   ", 15, 10);
        PrintCentred(m, "[T]EMP files previously created ", 16, 10);
        PrintCentred(m, "[Q]uit to DOS                   ", 18, 2);
        const host::Key key = m.WaitKey().Upper();
        // Extended keys store 0, which matches no case and beeps. The menu is redrawn until E, X,
        // V, G, T or Q is pressed, in either letter case.
        session.state.SourceKind = key.extended ? 0 : static_cast<char>(key.code);
        ClearBand(m, 9, 22);
        switch (session.state.SourceKind) {
            case 'Q': return Step::Quit;
            case 'G': return Step::SelectGif;
            case 'T': return Step::ReuseWorkFiles;
            case 'E':
            case 'X':
            case 'V': return Step::SelectCapture;
            default: m.Beep();
        }
    }
}

Step QuitProgram(Session& session) {
    host::Machine& m = session.machine;
    host::DosFiles& files = session.files;
    ClearBand(m, 9, 23);
    ShowBoxedMessage(m, "Delete TEMP files ? [Y/n]", 14, 15);
    if (m.WaitKey().Upper().Is('Y')) {
        // An empty temp.xxx is created in the working directory; the temp.* deletion below removes
        // it along with the other work files.
        files.Close(files.CreateFile("temp.xxx"));
        if (FileExists(session, "temp.drv")) {
            const auto lines = files.ReadTextLines("temp.drv");
            // The first item of temp.drv's first line becomes SourceDir, where temp.raw is
            // deleted. An empty temp.drv leaves SourceDir empty, so the working directory is used.
            session.state.SourceDir = lines.empty() ? std::string() : FirstTextItem(lines.front());
            const std::string raw = session.state.SourceDir + "temp.raw";
            try {
                // Creating temp.raw first gives Delete a file to remove even when no run left one
                // there.
                files.Close(files.CreateFile(raw));
                files.Delete(raw);
            } catch (const host::FileError&) {
                // A work disk that is gone (an unmounted RAM disk) holds nothing to delete; the
                // work files here still go.
            }
        }
        files.DeleteMatching(GetCurrentPath(session), "temp.*");
    }
    m.SetMode(host::VideoMode::Text);
    ShowTitleScreen(m);
    m.Locate(21, 1);
    session.exitStatus = 0;
    return Step::Exit;
}

}  // namespace driver
