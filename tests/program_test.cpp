/*
 * Drives the whole program through scripted keys with RunScenario in throw-away folders, then
 * checks what each run left: the emulated text screen, exit status, beep count, session fields and
 * files on disk. Exit status 0 follows a normal quit, 1 the missing EGA.PLT at start-up, and 3 a
 * script that ran out of keys while the program still waited. Most scripts begin with a space
 * spent before the menu; a run started at the menu step leaves it out. The error-message table is
 * checked on its own, without a run.
 */
#include "steps/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scenario.h"
#include "ui/error_trap.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunScenario;
using testing_support::Scenario;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteEgaPlt;

// Reads length characters of one row from column from, counting columns from 1 as the screen loops
// below do; Cells(run, 2, 34, 12) covers columns 34 to 45, exactly the twelve letters of the
// title.
std::string Cells(const testing_support::ScenarioRun& run, int row, int from, int length) {
    std::string s;
    for (int c = from; c < from + length; ++c)
        s += static_cast<char>(run.Machine->CellAt(row, c).Ch);
    return s;
}

TEST(Program, QuitWithEnterKeepsFilesAndShowsTitle) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "temp.plt", {1});
    // Enter at the quit question exits with status 0 yet leaves temp.plt in place, and every file
    // handle the run opened is closed again.
    auto run = RunScenario(dir.Path(), {.Keys = " Q{Enter}"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(Cells(run, 2, 34, 12), "HUEWARP v4.0");
    EXPECT_EQ(run.Machine->CellAt(1, 1).Ch, 0xC9);
    EXPECT_EQ(run.Machine->CellAt(7, 79).Ch, 0xBC);
    EXPECT_EQ(run.Machine->CursorRow(), 21);
    EXPECT_EQ(run.Machine->CursorCol(), 1);
    EXPECT_TRUE(fs::exists(dir.Path() / "temp.plt"));
    EXPECT_TRUE(fs::exists(dir.Path() / "EGA.PLT"));
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);
}

TEST(Program, QuitWithYesDeletesWorkFilesHereAndOnWorkDisk) {
    TempDir dir, workDisk;
    WriteEgaPlt(dir.Path());
    // The work-file names differ in letter case, which deletion must ignore; template.txt shares
    // their first letters but is not a work file and must survive.
    for (const char* name : {"temp.plt", "TEMP.IMG", "temp.x&y", "Temp.Drv"})
        WriteBytes(dir.Path() / name, {});
    // Temp.Drv, written empty just above, is overwritten with the work-disk folder and CR LF; the
    // quit follows that line to delete TEMP.RAW there while keep.raw stays.
    const std::string drv = workDisk.Dir() + "\r\n";
    WriteBytes(dir.Path() / "Temp.Drv", std::vector<std::uint8_t>(drv.begin(), drv.end()));
    WriteBytes(workDisk.Path() / "TEMP.RAW", std::vector<std::uint8_t>(100, 7));
    WriteBytes(workDisk.Path() / "keep.raw", {1});
    WriteBytes(dir.Path() / "template.txt", {1});
    auto run = RunScenario(dir.Path(), {.Keys = " Qy"});
    EXPECT_EQ(run.ExitStatus, 0);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        left.push_back(e.path().filename().string());
    // Sorting the listing makes the check independent of the order the directory yields its
    // entries.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"EGA.PLT", "template.txt"}));
    EXPECT_FALSE(fs::exists(workDisk.Path() / "TEMP.RAW"));
    EXPECT_TRUE(fs::exists(workDisk.Path() / "keep.raw"));
}

TEST(Program, MissingEgaPltIsFatal) {
    TempDir dir;
    auto run = RunScenario(dir.Path(), {.Keys = ""});
    EXPECT_EQ(run.ExitStatus, 1);
    const std::string text = "EGA.PLT file missing.  Program aborting.";
    // The box is centred on 80 columns: the text has 40 characters, so first = 40 - 42 / 2 = 19,
    // the text runs from column 20 to 59, and the corners checked sit at row 13 column 18 and row
    // 15 column 61.
    const int first = 40 - static_cast<int>(text.size() + 2) / 2;
    EXPECT_EQ(Cells(run, 14, first + 1, static_cast<int>(text.size())), text);
    EXPECT_EQ(run.Machine->CellAt(13, first - 1).Ch, 0xDA);
    EXPECT_EQ(run.Machine->CellAt(15, first + static_cast<int>(text.size()) + 2).Ch, 0xD9);
    EXPECT_EQ(run.Beeps(), 1);
}

TEST(Program, UnknownMenuKeysBeepAndRedrawTheMenu) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    // A and F1 are not menu keys and beep once each; Q is accepted and opens the quit question.
    auto run = RunScenario(dir.Path(), {.Keys = " A{F1}Q"});
    EXPECT_EQ(run.ExitStatus, 3);  // the quit question waits for a key the script lacks
    EXPECT_EQ(run.Beeps(), 2);
}

// Blanking the band and drawing the menu again would give the very screen that is there: a
// refused key leaves every cell, colour and the cursor as they were, and costs only its beep.
TEST(Program, ARefusedMenuKeyLeavesTheScreenAsItWas) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    const auto shown = RunScenario(dir.Path(), {.Keys = " "});
    // Z, F1, 1 and 5000 k's make 5003 refused keys, one beep each; the run with only the space
    // gives the reference screen.
    const auto refused = RunScenario(dir.Path(), {.Keys = " Z{F1}1" + std::string(5000, 'k')});
    EXPECT_EQ(refused.Beeps(), 5003);
    for (int row = 1; row <= host::Machine::TextRows; ++row) {
        for (int col = 1; col <= host::Machine::TextCols; ++col) {
            // ASSERT stops at the first differing cell, so a mismatch reports one row,column pair
            // instead of thousands.
            ASSERT_EQ(refused.Machine->CellAt(row, col), shown.Machine->CellAt(row, col))
                << row << "," << col;
        }
    }
    EXPECT_EQ(refused.Machine->CursorRow(), shown.Machine->CursorRow());
    EXPECT_EQ(refused.Machine->LastPrintedRow(), shown.Machine->LastPrintedRow());
    // The next key that is on the menu still leads on.
    const auto chosen = RunScenario(dir.Path(), {.Keys = " ZZQ"});
    EXPECT_NE(chosen.Row(14).find("Delete TEMP files ? [Y/n]"), std::string::npos);
}

TEST(Program, MenuShowsItsItemsAndWaits) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    auto run = RunScenario(dir.Path(), {.Keys = " "});
    EXPECT_EQ(run.ExitStatus, 3);
    // The heading is at row 9 column 29 in attribute 2; items start at column 24, padded with
    // spaces to 32 columns, the G item in attribute 10.
    EXPECT_EQ(Cells(run, 9, 29, 22), "Select Input File Type");
    EXPECT_EQ(run.Machine->CellAt(9, 29).Attr, 2);
    EXPECT_EQ(Cells(run, 11, 24, 32), "[E]GA  640 x 350 x 16 (captured)");
    EXPECT_EQ(Cells(run, 15, 24, 32), "[G]IF  with 16 or less colors   ");
    EXPECT_EQ(run.Machine->CellAt(15, 24).Attr, 10);
    EXPECT_EQ(Cells(run, 18, 24, 13), "[Q]uit to DOS");
}

TEST(Program, AdapterKindsDecideTheAdapterTest) {
    struct Case {
        host::Adapter adapter;
        bool noVga;
    } cases[] = {
        {host::Adapter::Vga, false}, {host::Adapter::Colour, true}, {host::Adapter::Mono, true}};
    // A VGA adapter leaves NoVga false, colour and mono set it; each case gets its own folder and
    // must still start, show the title and quit with 0.
    for (const auto& c : cases) {
        TempDir dir;
        WriteEgaPlt(dir.Path());
        auto run = RunScenario(dir.Path(), {.Adapter = c.adapter, .Keys = " Q{Enter}"});
        EXPECT_EQ(run.ExitStatus, 0);
        EXPECT_EQ(run.Session->Display.NoVga, c.noVga);
        EXPECT_EQ(Cells(run, 2, 34, 12), "HUEWARP v4.0");
    }
}

TEST(Program, StartsWithCurrentDirectoryAsSourceAndWorkDisk) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    auto run = RunScenario(dir.Path(), {.Keys = " Q{Enter}"});
    // canonical resolves any symbolic link in the temporary path, and the program keeps the folder
    // with a trailing slash, so the expected string carries one.
    const std::string expected = fs::canonical(dir.Path()).string() + "/";
    EXPECT_EQ(run.Session->Source.Dir, expected);
    EXPECT_EQ(run.Session->WorkDisk.Path, expected);
}

TEST(ErrorMessages, EveryNumberOfTheTable) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {64, " Bad Pathname or Filename ! "},
        {68, " Bad Pathname or Filename ! "},
        {61, " Drive/Directory FULL ! "},
        {53, " Path or File not found. "},
        {75, " Path or File not found. "},
        {76, " Path or File not found. "},
        {52, " Incorrect file format ! "},
        {54, " Incorrect file format ! "},
        {25, "Check Disk."},
        {57, "Check Disk."},
        {71, "Check Disk."},
        {72, "Check Disk."},
        {70, " Locked File ??? "},
        {7, " Could not access file !"},
        {0, " Could not access file !"},
        {99, " Could not access file !"},
    };
    // Several numbers share one text, and numbers outside the table such as 0, 7 and 99 fall back
    // to the could-not-access text; leading and trailing spaces belong to each expected text.
    for (const auto& c : cases) EXPECT_EQ(ui::ErrorMessageFor(c.number), c.text) << c.number;
}

}  // namespace

namespace {
TEST(Program, RunFromAStepSkipsStartUp) {
    testing_support::TempDir dir;  // no EGA.PLT: start-up would fail
    // Starting at the main menu with a prepared session skips start-up: without EGA.PLT start-up
    // would end with status 1, yet the run quits with 0 and Source.Dir keeps the "/" set by
    // Prepare.
    auto run = testing_support::RunScenario(
        dir.Path(), {.Keys = "Q{Enter}",
                     .FirstStep = steps::Step::MainMenu,
                     .Prepare = [](ui::Session& s) { s.Source.Dir = "/"; }});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Session->Source.Dir, "/");
}
}  // namespace

namespace {
TEST(Program, QuitWithYesWhenTheWorkDiskIsGoneStillDeletesHere) {
    testing_support::TempDir dir;
    testing_support::WriteEgaPlt(dir.Path());
    // TEMP.DRV names a folder that does not exist; the quit still exits with 0 and removes the
    // work files in the current folder, TEMP.DRV included.
    const std::string drv = "/no/such/work/disk/\r\n";
    testing_support::WriteBytes(dir.Path() / "TEMP.DRV",
                                std::vector<std::uint8_t>(drv.begin(), drv.end()));
    testing_support::WriteBytes(dir.Path() / "TEMP.PLT", {1});
    auto run = testing_support::RunScenario(dir.Path(), {.Keys = " QY"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "TEMP.DRV"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "TEMP.PLT"));
}
}  // namespace
