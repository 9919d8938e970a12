/*
 * Drives the source-selection steps through scripted keys, mostly with RunScenario in a temporary
 * directory holding EGA.PLT and empty capture, palette or GIF files. Each test then checks the
 * screen cells, the beeps and the session fields the run left behind. Picking a capture kind
 * builds the palette file's name and the source geometry, and a capture without its palette file
 * returns to the picker. Path prompts treat the separator differently for captures and GIFs. The
 * output-name prompt refuses a name with a beep and a reason on row 19, logging each refusal; two
 * tests call SelectPictureFile and AskOutputName directly on a headless machine.
 */
#include "steps/source_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/key_script.h"
#include "support/scenario.h"
#include "ui/file_picker.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunScenario;
using testing_support::ScenarioRun;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteEgaPlt;

using testing_support::Cells;
using testing_support::Upper;

std::string Canonical(const TempDir& dir) {
    // fs::canonical resolves links in the temporary path so expected paths compare equal; the
    // trailing '/' matches the directory form stored in Source.Dir.
    return fs::canonical(dir.Path()).string() + "/";
}

// The centred line on its row, in its colour.
void ExpectCentred(const host::Machine& m, int row, const std::string& text, int colour) {
    // For the 27-character "Selected File: EGA350SC.001" this gives column 40 - 13 = 27, which the
    // EGA test also checks directly.
    const int first = 40 - static_cast<int>(text.size()) / 2;
    EXPECT_EQ(Cells(m, row, first, static_cast<int>(text.size())), text);
    EXPECT_EQ(m.CellAt(row, first).Attr, colour);
}

// The "FILEname:" prompt waiting over the underscores, with the block cursor after it.
// A row's text without the blanks around it.
std::string Trimmed(const std::string& row) {
    // An all-blank row has no non-blank character, so the npos case returns an empty string before
    // substr is reached.
    const auto first = row.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return row.substr(first, row.find_last_not_of(' ') - first + 1);
}

void ExpectOutputNamePrompt(const host::Machine& m) {
    // The 37 cells are the 9-character label in colour 15, then 28 underscores from column 31 in
    // colour 2, where the cursor waits.
    EXPECT_EQ(Cells(m, 16, 22, 37), "FILEname:" + std::string(28, '_'));
    EXPECT_EQ(m.CellAt(16, 22).Attr, 15);
    EXPECT_EQ(m.CellAt(16, 31).Attr, 2);
    EXPECT_TRUE(m.CursorVisible());
    EXPECT_EQ(m.CursorStartLine(), 0);
    EXPECT_EQ(m.CursorEndLine(), 14);
    EXPECT_EQ(m.CursorRow(), 16);
    EXPECT_EQ(m.CursorCol(), 31);
}

TEST(SourceSelection, EgaCaptureEndsAtTheOutputNameScreen) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "EGA350SC.001", {});
    WriteBytes(dir.Path() / "EGAPAL16.001", {});
    auto run = RunScenario(dir.Path(), {.Keys = " E{Enter}"});
    EXPECT_EQ(run.ExitStatus, 3);
    const host::Machine& m = *run.Machine;
    ExpectCentred(m, 10, "Selected File: EGA350SC.001", 2);
    EXPECT_EQ(Cells(m, 10, 27, 27), "Selected File: EGA350SC.001");
    ExpectCentred(m, 13, "Output filename (NO extension, path is optional)", 2);
    ExpectOutputNamePrompt(m);
    // The palette file is found, so nothing beeps.
    EXPECT_EQ(run.Beeps(), 0);
    const ui::Session& st = *run.Session;
    EXPECT_EQ(st.Source.Path, Canonical(dir) + "EGA350SC.001");
    EXPECT_EQ(st.Source.PaletteFile, Canonical(dir) + "EGAPAL16.001");
}

TEST(SourceSelection, EachCaptureKindSetsItsSourceFields) {
    struct Case {
        char key;
        const char* capture;  // as stored on disk
        const char* palette;  // as stored on disk
        // The palette path is built in upper case from the kind and the capture's extension,
        // whatever case the disk uses.
        const char* paletteBuilt;
        int format, height;
        const char* mask;
    } cases[] = {
        {'E', "EGA350SC.001", "EGAPAL16.001", "EGAPAL16.001", 0, 350, "EGA350SC.???"},
        {'X', "xga480sc.002", "xgapal16.002", "XGAPAL16.002", 0, 480, "XGA480SC.???"},
        {'V', "VGA480SC.005", "VgaPal16.005", "VGAPAL16.005", 1, 480, "VGA480SC.???"},
        {'e', "EGA350SC.7", "EGAPAL16.7", "EGAPAL16.7", 0, 350, "EGA350SC.???"},  // short extension
    };
    // A lower-case 'e' picks the same kind as 'E', and a one-character extension carries over to
    // the palette name unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        TempDir dir;
        WriteEgaPlt(dir.Path());
        WriteBytes(dir.Path() / c.capture, {});
        WriteBytes(dir.Path() / c.palette, {});
        auto run = RunScenario(dir.Path(), {.Keys = std::string(" ") + c.key + "{Enter}"});
        EXPECT_EQ(run.ExitStatus, 3);
        ExpectCentred(*run.Machine, 10, "Selected File: " + Upper(c.capture), 2);
        ExpectOutputNamePrompt(*run.Machine);
        const ui::Session& st = *run.Session;
        EXPECT_EQ(st.Picker.FileMask, c.mask);
        EXPECT_EQ(st.Picker.ChosenName, c.capture);
        EXPECT_EQ(st.Source.ChosenName, c.capture);
        // E and X give format 0 and V gives format 1; X and V captures are 480 rows high, E
        // captures 350.
        EXPECT_EQ(st.Source.Format, static_cast<ui::SourceFormat>(c.format));
        EXPECT_EQ(st.Source.Colours, 16);
        EXPECT_EQ(st.Source.ImageWidth, 640);
        EXPECT_EQ(st.Source.ImageHeight, c.height);
        EXPECT_EQ(st.Source.RowLength, 640);
        EXPECT_EQ(st.Source.RowCount, c.height);
        // Source.Path keeps the name's case on disk, while the shown name is upper case.
        EXPECT_EQ(st.Source.Path, Canonical(dir) + c.capture);
        EXPECT_EQ(st.Source.PaletteFile, Canonical(dir) + c.paletteBuilt);
    }
}

TEST(SourceSelection, WorkImageSourcesShowTheirName) {
    struct Case {
        char kind;
        const char* chosen;
        const char* shown;
    } cases[] = {
        {'G', "pic.gif", "Selected File: PIC.GIF"},
        {'T', "", "Selected File: TEMP.RAW"},
        {'T', "old.gif", "Selected File: TEMP.RAW"},  // a reuse that went through the GIF picker
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TempDir dir, work;
        const std::string workDisk = work.Dir();
        // Each run starts at AskOutputNameForWork with no keys, so it stops at the output-name
        // prompt.
        auto run = RunScenario(dir.Path(), {.Keys = "",
                                            .FirstStep = steps::Step::AskOutputNameForWork,
                                            .Prepare = [&](ui::Session& s) {
                                                s.Source.Kind = c.kind;
                                                s.Source.ChosenName = c.chosen;
                                                s.Source.ImportedName = c.chosen;
                                                // /elsewhere/ never survives, because the step
                                                // points Dir at the work disk.
                                                s.Source.Dir = "/elsewhere/";
                                                s.WorkDisk.Path = workDisk;
                                            }});
        EXPECT_EQ(run.ExitStatus, 3);
        // Kind G shows the chosen name in upper case; kind T shows TEMP.RAW even when a GIF name
        // is left over.
        ExpectCentred(*run.Machine, 10, c.shown, 2);
        ExpectOutputNamePrompt(*run.Machine);
        const ui::Session& st = *run.Session;
        EXPECT_EQ(st.Source.Format, ui::SourceFormat::WorkImage);
        EXPECT_EQ(st.Source.ImportedName, "TEMP.RAW");
        // For both kinds the work image is TEMP.RAW on the work disk.
        EXPECT_EQ(st.Source.Path, workDisk + "TEMP.RAW");
        EXPECT_EQ(st.Source.Dir, workDisk);
    }
}

TEST(SourceSelection, CaptureWithoutItsPaletteFileBeepsAndPicksAgain) {
    struct Case {
        char key;
        const char* capture;
        const char* otherPalette;  // present, but not this capture's
        const char* mask;
    } cases[] = {
        {'E', "EGA350SC.123", "EGAPAL16.124", "EGA350SC.???"},
        {'V', "VGA480SC.005", "EGAPAL16.005", "VGA480SC.???"},
    };
    // Each directory holds a palette file with the wrong extension or the wrong kind, so the
    // capture has none of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        TempDir dir;
        WriteEgaPlt(dir.Path());
        WriteBytes(dir.Path() / c.capture, {});
        WriteBytes(dir.Path() / c.otherPalette, {});
        auto run = RunScenario(dir.Path(), {.Keys = std::string(" ") + c.key + "{Enter}"});
        EXPECT_EQ(run.ExitStatus, 3);
        // There is one beep, then the run ends back in the picker with no key left.
        EXPECT_EQ(run.Beeps(), 1);
        const host::Machine& m = *run.Machine;
        // The same picker again: its path line, the capture in cell 0 and the bar on it.
        EXPECT_EQ(Cells(m, 8, 1, 6), "PATH >");
        EXPECT_EQ(Cells(m, 10, 1, 12), c.capture);
        // The capture stands in cell 0 with the bar's attribute on it.
        EXPECT_EQ(m.CellAt(10, 1).Attr, 0x4E);
        EXPECT_EQ(run.Session->Picker.FileMask, c.mask);
        // The picker still reports Chosen from the refused pick.
        EXPECT_EQ(run.Session->Picker.Status, ui::PickerResult::Chosen);
    }
}

TEST(SourceSelection, CapturePathPromptInsistsOnTheSeparator) {
    TempDir dir, other;
    WriteEgaPlt(dir.Path());
    WriteBytes(other.Path() / "EGA350SC.001", {});
    WriteBytes(other.Path() / "EGAPAL16.001", {});
    const std::string otherDir = other.Path().string();

    // Refused answers (none, and one without the separator) leave the prompt blank again.
    auto refused = RunScenario(dir.Path(), {.Keys = " E " + otherDir + "{Enter}{Enter}"});
    EXPECT_EQ(refused.ExitStatus, 3);
    EXPECT_EQ(refused.Beeps(), 2);
    // The prompt row is cleared back to its label and blanks.
    EXPECT_EQ(Cells(*refused.Machine, 8, 1, 79), "PATH ->" + std::string(72, ' '));
    EXPECT_EQ(refused.Machine->CellAt(8, 1).Attr, 15);
    // Source.Dir stays at the starting directory.
    EXPECT_EQ(refused.Session->Source.Dir, Canonical(dir));

    // A typed '\' is the separator; the picker then lists the new directory.
    auto accepted = RunScenario(
        dir.Path(), {.Keys = " E " + otherDir + "{Enter}" + otherDir + "\\{Enter}{Enter}"});
    EXPECT_EQ(accepted.ExitStatus, 3);
    EXPECT_EQ(accepted.Beeps(), 1);
    // The typed '\' is stored as '/'.
    EXPECT_EQ(accepted.Session->Source.Dir, otherDir + "/");
    EXPECT_EQ(accepted.Session->Source.Path, otherDir + "/EGA350SC.001");
    ExpectCentred(*accepted.Machine, 10, "Selected File: EGA350SC.001", 2);
}

TEST(SourceSelection, GifPathPromptKeepsAnEmptyAnswerAndSuppliesTheSeparator) {
    TempDir dir, other;
    WriteEgaPlt(dir.Path());
    WriteBytes(other.Path() / "PIC.GIF", {});
    const std::string otherDir = other.Path().string();
    struct Case {
        std::string typed;
        std::string expected;
    } cases[] = {
        {"", Canonical(dir)},
        {otherDir, otherDir + "/"},
        {otherDir + "\\", otherDir + "/"},
    };
    // An empty answer keeps the starting directory, a bare path gains '/', and a trailing '\'
    // becomes '/'; none of these beeps.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // G, Space, the path answer, an empty work-disk answer.
        auto run = RunScenario(dir.Path(), {.Keys = " G " + c.typed + "{Enter}{Enter}"});
        EXPECT_EQ(run.ExitStatus, 3);
        EXPECT_EQ(run.Beeps(), 0);
        EXPECT_EQ(run.Session->Source.Dir, c.expected);
        // The empty work-disk answer leaves the work disk at the starting directory.
        EXPECT_EQ(run.Session->WorkDisk.Path, Canonical(dir));
        // The path line shows the stored directory in upper case after "PATH >".
        EXPECT_EQ(Cells(*run.Machine, 8, 1, 6 + static_cast<int>(c.expected.size())),
                  "PATH >" + Upper(c.expected));
        EXPECT_EQ(run.Session->Picker.FileMask, "*.gif");
    }
}

TEST(SourceSelection, GifChoiceHandsTheNameToTheImport) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "Pic.Gif", {});
    // Exit is only a starting value, and the call must replace it.
    steps::Step next = steps::Step::Exit;
    {
        ScopedChdir in(dir.Path());
        host::HeadlessBackend backend;
        host::Machine machine(backend);
        machine.SetPacing(false);
        host::DosFiles files;
        ui::Session session(machine, files);
        session.Source.Dir = Canonical(dir);
        session.WorkDisk.Path = Canonical(dir);
        session.Source.Kind = 'G';
        // Enter takes the only GIF in the directory, which sits under the bar.
        machine.TypeAhead(host::KeyScript::Parse("{Enter}"));
        next = steps::SelectPictureFile(session.Machine, session.Files, session.Picker,
                                        session.Source, session.WorkDisk);
        // The imported name keeps its case on disk, Pic.Gif.
        EXPECT_EQ(session.Source.ImportedName, "Pic.Gif");
        EXPECT_EQ(machine.RowText(10), std::string(80, ' '));  // rows 8-23 blank again
    }
    // A GIF choice hands over to the import step rather than the output-name prompt.
    EXPECT_EQ(next, steps::Step::ImportPictureFile);
}

// A refused output name keeps its beep and says why on a free row of the prompt screen; the
// refusal is kept for the closing lines. The existing file is named as it is on the disk.
TEST(SourceSelection, RefusedOutputNamesSayWhy) {
    struct Case {
        // What stands at a name before the run ("" nothing): a file; a folder when it ends in
        // '/'; a symbolic link that leads nowhere when it ends in '@'.
        const char* existing;
        const char* typed;
        ui::NameRefusal why;
        const char* shown;  // row 19
    } cases[] = {
        {"PIC.PLT", "PIC", ui::NameRefusal::ResultExists,
         "Name refused: PIC.PLT exists (results are never overwritten)."},
        {"PIC.PLT", "pic", ui::NameRefusal::ResultExists,
         "Name refused: PIC.PLT exists (results are never overwritten)."},
        {"pic.bld", "PIC", ui::NameRefusal::ResultExists,
         "Name refused: pic.bld exists (results are never overwritten)."},
        {"out/PIC.BLD", "out\\pic", ui::NameRefusal::ResultExists,
         "Name refused: out/PIC.BLD exists (results are never overwritten)."},
        // Nothing that stands at a result's name could be replaced by the result at the save.
        {"PIC.BLD/", "PIC", ui::NameRefusal::ResultExists,
         "Name refused: PIC.BLD exists (results are never overwritten)."},
        {"pic.plt@", "PIC", ui::NameRefusal::ResultExists,
         "Name refused: pic.plt exists (results are never overwritten)."},
        // Refused here, not after the whole run at the save.
        {"", "nowhere/PIC", ui::NameRefusal::FolderMissing,
         "Name refused: the folder nowhere/ does not exist."},
        {"notes", "notes/PIC", ui::NameRefusal::FolderMissing,
         "Name refused: the folder notes/ does not exist."},
        {"", "", ui::NameRefusal::NoName, "Name refused: no name was typed."},
        {"", "out/", ui::NameRefusal::FolderOnly, "Name refused: out/ is a folder, not a name."},
        {"", "C:PIC", ui::NameRefusal::DriveLetter,
         "Name refused: C:PIC starts with a drive, which means nothing on this host."},
    };
    // Each case gets a fresh directory with the EGA capture, its palette file, EGA.PLT and an
    // empty folder named out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir dir;
        WriteEgaPlt(dir.Path());
        WriteBytes(dir.Path() / "EGA350SC.001", {});
        WriteBytes(dir.Path() / "EGAPAL16.001", {});
        fs::create_directory(dir.Path() / "out");
        const std::string existing = c.existing;
        // A trailing '/' makes a folder and '@' a symbolic link to the absent nowhere; anything
        // else is an empty file, so the file notes turns notes/PIC into a missing folder.
        if (!existing.empty() && existing.back() == '/') {
            fs::create_directory(dir.Path() / existing.substr(0, existing.size() - 1));
        } else if (!existing.empty() && existing.back() == '@') {
            fs::create_symlink(dir.Path() / "nowhere",
                               dir.Path() / existing.substr(0, existing.size() - 1));
        } else if (!existing.empty()) {
            WriteBytes(dir.Path() / existing, {});
        }
        auto run =
            RunScenario(dir.Path(), {.Keys = std::string(" E{Enter}") + c.typed + "{Enter}"});
        EXPECT_EQ(run.ExitStatus, 3);
        EXPECT_EQ(run.Beeps(), 1);
        ExpectOutputNamePrompt(*run.Machine);  // asked again over fresh underscores
        // A refused answer keeps no output name.
        EXPECT_EQ(run.Session->Run.OutputName, "");
        // The message names the file as it is stored, so typed pic against PIC.PLT shows PIC.PLT,
        // and PIC against pic.bld shows pic.bld.
        EXPECT_EQ(Trimmed(run.Row(19)), c.shown);
        const ui::RefusalLog& refused = run.Session->Report.Refused;
        // ASSERT stops the case before Latest.back() is read if nothing was logged.
        ASSERT_EQ(refused.Count, 1);
        EXPECT_EQ(refused.Latest.back().Why, c.why);
        // The rows the screen already had are as they were.
        EXPECT_EQ(Trimmed(run.Row(13)), "Output filename (NO extension, path is optional)");
    }
}

// The reason stays until the next key: typing over it takes it away; a name accepted after
// refusals leaves them in the log.
TEST(SourceSelection, ARefusalStaysUntilTheNextKey) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "EGA350SC.001", {});
    WriteBytes(dir.Path() / "EGAPAL16.001", {});
    WriteBytes(dir.Path() / "PIC.BLD", {});
    // N is the first key after the refusal; it clears row 19 and goes into the field.
    auto typing = RunScenario(dir.Path(), {.Keys = " E{Enter}PIC{Enter}N"});
    EXPECT_EQ(Trimmed(typing.Row(19)), "");
    EXPECT_EQ(Trimmed(typing.Row(16)), "FILEname:N___________________________");
    // PIC is refused because PIC.BLD exists, then the empty answer is refused, then NEW is taken.
    auto accepted = RunScenario(dir.Path(), {.Keys = " E{Enter}PIC{Enter}{Enter}NEW{Enter}"});
    EXPECT_EQ(accepted.Session->Run.OutputName, "NEW");
    EXPECT_EQ(accepted.Beeps(), 2);
    ASSERT_EQ(accepted.Session->Report.Refused.Count, 2);
    EXPECT_EQ(accepted.Session->Report.Refused.Latest[0].Why, ui::NameRefusal::ResultExists);
    // The log keeps the refusals in the order they happened, the earlier one at index 0.
    EXPECT_EQ(accepted.Session->Report.Refused.Latest[1].Why, ui::NameRefusal::NoName);
}

TEST(SourceSelection, AcceptedOutputNameHidesTheCursor) {
    struct Case {
        const char* keys;
        const char* name;
        int beeps;
    } cases[] = {
        {"PIC{Enter}", "PIC", 0},
        {"{Enter}NEW{Enter}", "NEW", 1},     // an empty name is refused
        {"PIC{Enter}NEW{Enter}", "NEW", 1},  // PIC.PLT exists
        {"out\\new{Enter}", "out/new", 0},   // a path is allowed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TempDir dir;
        // The out folder lets out\new pass as a path.
        fs::create_directory(dir.Path() / "out");
        // PIC.PLT exists only in the case that expects PIC to be refused.
        if (std::string(c.keys).starts_with("PIC{Enter}NEW"))
            WriteBytes(dir.Path() / "PIC.PLT", {});
        ScopedChdir in(dir.Path());
        host::HeadlessBackend backend;
        host::Machine machine(backend);
        machine.SetPacing(false);
        host::DosFiles files;
        ui::Session session(machine, files);
        // The source is set by hand to an already chosen EGA capture, so no picker runs.
        session.Source.Kind = 'E';
        session.Source.ChosenName = "EGA350SC.001";
        machine.TypeAhead(host::KeyScript::Parse(c.keys));
        // Every accepted name leads on to loading the source palette.
        EXPECT_EQ(
            steps::AskOutputName(session.Machine, session.Files, session.Source, session.WorkDisk,
                                 session.Run, session.Report.Refused, false),
            steps::Step::LoadSourcePalette);
        // out\new is stored with '/'.
        EXPECT_EQ(session.Run.OutputName, c.name);
        EXPECT_EQ(machine.BeepCount(), c.beeps);
        // Once a name is taken the cursor is hidden and parked at row 1, column 1.
        EXPECT_FALSE(machine.CursorVisible());
        EXPECT_EQ(machine.CursorRow(), 1);
        EXPECT_EQ(machine.CursorCol(), 1);
        EXPECT_EQ(session.Source.Format,
                  ui::SourceFormat::EgaCapture);  // a capture keeps its own fields
    }
}

}  // namespace
