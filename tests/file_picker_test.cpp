#include "ui/file_picker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunScenario;
using testing_support::Scenario;
using testing_support::ScenarioRun;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteEgaPlt;

constexpr char More[] = "\xAE\xAEMORE\xAF\xAF";
constexpr char CaptureMask[] = "EGA350SC.???";

std::string Cells(const ScenarioRun& run, int row, int from, int length) {
    std::string s;
    for (int c = from; c < from + length; ++c)
        s += static_cast<char>(run.Machine->CellAt(row, c).Ch);
    return s;
}

// Grid cell k of a page: row 10 + k / 5, columns 16 * (k mod 5) + 1 to + 12.
int CellRow(int k) {
    return 10 + k / 5;
}
int CellCol(int k) {
    return 16 * (k % 5) + 1;
}
std::string CellText(const ScenarioRun& run, int k) {
    return Cells(run, CellRow(k), CellCol(k), 12);
}
std::string RightAligned(const std::string& name) {
    return std::string(12 - name.size(), ' ') + name;
}

// The cells (1-based row, col) that carry attribute attr in the grid rows.
std::vector<std::pair<int, int>> CellsWithAttribute(const ScenarioRun& run, std::uint8_t attr) {
    std::vector<std::pair<int, int>> found;
    for (int row = 10; row <= 21; ++row)
        for (int col = 1; col <= 80; ++col)
            if (run.Machine->CellAt(row, col).Attr == attr) found.emplace_back(row, col);
    return found;
}

// The bar covers exactly the 12 cells from (row, col).
void ExpectBarAt(const ScenarioRun& run, int row, int col, std::uint8_t attr = 0x4E) {
    std::vector<std::pair<int, int>> expected;
    for (int c = col; c < col + 12; ++c) expected.emplace_back(row, c);
    EXPECT_EQ(CellsWithAttribute(run, attr), expected);
}

// A directory with EGA.PLT and captures EGA350SC.000 .. (count - 1), each with its palette
// file; returns the capture names in the order the directory search gives them.
std::vector<std::string> MakeCaptures(const TempDir& dir, int count) {
    WriteEgaPlt(dir.Path());
    for (int i = 0; i < count; ++i) {
        char ext[16];
        std::snprintf(ext, sizeof ext, "%03d", i);
        WriteBytes(dir.Path() / (std::string("EGA350SC.") + ext), {});
        WriteBytes(dir.Path() / (std::string("EGAPAL16.") + ext), {});
    }
    std::vector<std::string> names;
    for (const auto& f : host::DosFiles().Find(dir.Dir(), CaptureMask)) names.push_back(f.Name);
    return names;
}

TEST(FilePicker, ThreeNamesThenMoreAndItsScreen) {
    TempDir dir;
    const auto names = MakeCaptures(dir, 3);
    ASSERT_EQ(names.size(), 3u);
    auto run = RunScenario(dir.Path(), {.Keys = " E"});
    EXPECT_EQ(run.ExitStatus, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(CellText(run, k), RightAligned(names[k])) << k;
    EXPECT_EQ(Cells(run, 10, CellCol(3), 8), More);
    EXPECT_EQ(run.Machine->CellAt(10, CellCol(1)).Attr, 0x02);
    EXPECT_EQ(run.Session->Picker.Count, 3);
    EXPECT_EQ(run.Session->Picker.Page, 0);
    ExpectBarAt(run, 10, 1);

    const std::string path = "PATH >" + fs::canonical(dir.Path()).string() + "/";
    std::string upper = path;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Cells(run, 8, 1, static_cast<int>(upper.size())), upper);
    EXPECT_EQ(run.Machine->CellAt(8, 1).Attr, 15);
    const std::string help = std::string(
        "<-\x18\x19-> to select.  <Return> to accept.  <Spc> to change path.  <Esc> to exit.");
    EXPECT_EQ(Cells(run, 22, 2, 77), help);
    EXPECT_EQ(run.Machine->CellAt(22, 2).Attr, 15);
}

TEST(FilePicker, ShortNamesAreRightAlignedAndLongOnesShortened) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "CAT.GIF", {});
    WriteBytes(dir.Path() / "a_very_long_picture_name.gif", {});
    std::vector<std::string> names;
    for (const auto& f : host::DosFiles().Find(dir.Dir(), "*.gif")) names.push_back(f.Name);
    ASSERT_EQ(names.size(), 2u);
    const int cat = names[0] == "CAT.GIF" ? 0 : 1;
    auto run = RunScenario(dir.Path(), {.Keys = " G"});
    EXPECT_EQ(Cells(run, CellRow(cat), CellCol(cat), 16), "     CAT.GIF    ");
    EXPECT_EQ(CellText(run, 1 - cat), "a_very_long~");

    // Choosing the shortened one hands on its whole name.
    auto chosen = RunScenario(dir.Path(), {.Keys = cat == 0 ? " G{Right}{Enter}" : " G{Enter}"});
    EXPECT_EQ(chosen.Session->Source.ImportedName, "a_very_long_picture_name.gif");
    EXPECT_EQ(chosen.Session->Picker.ChosenName, "a_very_long_picture_name.gif");
}

TEST(FilePicker, EnterOnMoreOrAnEmptyCellRedrawsTheFirstPage) {
    TempDir dir;
    const auto names = MakeCaptures(dir, 3);
    for (const char* keys :
         {" E{Right}{Right}{Right}{Enter}", " E{Down}{Down}{Enter}", " E{Up}{Left}{Enter}"}) {
        auto run = RunScenario(dir.Path(), {.Keys = keys});
        EXPECT_EQ(run.ExitStatus, 3) << keys;
        EXPECT_EQ(run.Session->Picker.Page, 0) << keys;
        EXPECT_EQ(CellText(run, 0), RightAligned(names[0])) << keys;
        EXPECT_EQ(Cells(run, 10, CellCol(3), 8), More) << keys;
        ExpectBarAt(run, 10, 1);  // a new screen starts on cell 0
        EXPECT_EQ(run.Beeps(), 0) << keys;
    }
}

TEST(FilePicker, NothingMatchingShowsMoreInCellZeroAndEscLeaves) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "XGA480SC.001", {});
    auto run = RunScenario(dir.Path(), {.Keys = " E{Enter}"});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(Cells(run, 10, 1, 8), More);
    EXPECT_EQ(run.Session->Picker.Count, 0);

    auto left = RunScenario(dir.Path(), {.Keys = " E{Esc}"});
    EXPECT_EQ(left.Session->Picker.Status, ui::PickerResult::Left);
    EXPECT_EQ(Cells(left, 9, 29, 22), "Select Input File Type");  // back at the main menu
}

TEST(FilePicker, PagesOfFiftyNineInDirectoryOrder) {
    TempDir dir;
    const auto names = MakeCaptures(dir, 125);  // pages of 59, 59 and 7
    ASSERT_EQ(names.size(), 125u);

    auto first = RunScenario(dir.Path(), {.Keys = " E"});
    EXPECT_EQ(first.Session->Picker.Count, 59);
    EXPECT_EQ(CellText(first, 0), RightAligned(names[0]));
    EXPECT_EQ(CellText(first, 58), RightAligned(names[58]));
    EXPECT_EQ(Cells(first, 21, 65, 8), More);

    // Left wraps on the top row to its last cell, Up then reaches the bottom-right cell.
    auto second = RunScenario(dir.Path(), {.Keys = " E{Left}{Up}{Enter}"});
    EXPECT_EQ(second.Session->Picker.Page, 1);
    EXPECT_EQ(second.Session->Picker.Count, 59);
    EXPECT_EQ(CellText(second, 0), RightAligned(names[59]));
    EXPECT_EQ(CellText(second, 58), RightAligned(names[117]));
    EXPECT_EQ(Cells(second, 21, 65, 8), More);

    auto last = RunScenario(dir.Path(), {.Keys = " E{Left}{Up}{Enter}{Left}{Up}{Enter}"});
    EXPECT_EQ(last.Session->Picker.Page, 2);
    EXPECT_EQ(last.Session->Picker.Count, 7);
    EXPECT_EQ(CellText(last, 6), RightAligned(names[124]));
    EXPECT_EQ(Cells(last, CellRow(7), CellCol(7), 8), More);
    EXPECT_EQ(CellText(last, 8), std::string(12, ' '));

    // ««MORE»» of the last page goes back to page 0.
    auto wrapped = RunScenario(
        dir.Path(), {.Keys = " E{Left}{Up}{Enter}{Left}{Up}{Enter}{Down}{Right}{Right}{Enter}"});
    EXPECT_EQ(wrapped.Session->Picker.Page, 0);
    EXPECT_EQ(wrapped.Session->Picker.Count, 59);
    EXPECT_EQ(CellText(wrapped, 0), RightAligned(names[0]));
}

TEST(FilePicker, SelectionCountsEntriesAcrossPages) {
    TempDir dir;
    const auto names = MakeCaptures(dir, 125);
    // Cell 7 of page 1: entry 59 + 8 = 67.
    auto run = RunScenario(dir.Path(), {.Keys = " E{Left}{Up}{Enter}{Down}{Right}{Right}{Enter}"});
    EXPECT_EQ(run.Session->Picker.ChosenName, names[66]);
    EXPECT_EQ(run.Session->Source.Path, run.Session->Source.Dir + names[66]);

    // Cell 0 of page 0 and cell 58 (the last name of a full page).
    auto firstName = RunScenario(dir.Path(), {.Keys = " E{Enter}"});
    EXPECT_EQ(firstName.Session->Picker.ChosenName, names[0]);
    auto lastOnPage = RunScenario(dir.Path(), {.Keys = " E{Left}{Up}{Left}{Enter}"});
    EXPECT_EQ(lastOnPage.Session->Picker.ChosenName, names[58]);
}

TEST(FilePicker, ArrowsMoveTheBarWithTheirWrapArounds) {
    struct Case {
        const char* keys;
        int row, col;
    } cases[] = {
        {"{Right}", 10, 17},
        {"{Right}{Right}{Right}{Right}{Right}", 11, 1},  // last cell of a row to the next row
        {"{Left}", 10, 65},                              // the top row wraps onto itself
        {"{Down}{Left}", 10, 65},                        // first cell of a row to the row above
        {"{Up}", 21, 1},
        {"{Up}{Down}", 10, 1},
        {"{Left}{Up}{Right}", 21, 1},  // the bottom row wraps onto itself
        {"{Down}{Down}{Up}", 11, 1},
        {"x{F1}{Home}", 10, 1},  // other keys change nothing
    };
    TempDir dir;
    const auto names = MakeCaptures(dir, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto run = RunScenario(dir.Path(), {.Keys = std::string(" E") + c.keys});
        ExpectBarAt(run, c.row, c.col);
        // Only attributes change: the names and ««MORE»» stay.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(CellText(run, k), RightAligned(names[k]));
        EXPECT_EQ(Cells(run, 10, CellCol(3), 8), More);
        // A cell the bar left is green again.
        if (c.row != 10 || c.col != 1) {
            EXPECT_EQ(run.Machine->CellAt(10, 1).Attr, 0x02);
        }
    }
}

TEST(FilePicker, MonochromeBarIsBlackOnGrey) {
    TempDir dir;
    MakeCaptures(dir, 3);
    auto run = RunScenario(dir.Path(), {.Adapter = host::Adapter::Mono, .Keys = " E{Down}"});
    ExpectBarAt(run, 11, 1, 0x70);
    EXPECT_TRUE(CellsWithAttribute(run, 0x4E).empty());
}

TEST(FilePicker, LongDirectoryShowsItsEnd) {
    // Typed answers fit on the prompt's row; a longer directory comes from start-up.
    TempDir dir;
    fs::path deep = fs::canonical(dir.Path());
    for (int i = 0; i < 8; ++i) deep /= "subdirectory" + std::to_string(i);
    fs::create_directories(deep);
    WriteEgaPlt(deep);
    auto run = RunScenario(deep, {.Keys = " E"});
    const std::string full = deep.string() + "/";
    ASSERT_GT(full.size(), 74u);
    std::string tail = full.substr(full.size() - 74);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Cells(run, 8, 1, 80), "PATH >" + tail);
}

TEST(FileSearch, MatchingNamesInListingOrder) {
    TempDir dir;
    WriteBytes(dir.Path() / "ONE.GIF", {});
    WriteBytes(dir.Path() / "two.gif", {});
    WriteBytes(dir.Path() / "three.txt", {});
    fs::create_directory(dir.Path() / "dir.gif");
    host::DosFiles files;
    std::vector<std::string> expected;
    for (const auto& f : files.Find(dir.Dir(), "*.GIF")) expected.push_back(f.Name);
    ASSERT_EQ(expected.size(), 2u);

    EXPECT_TRUE(ui::MatchingNames(files, dir.Dir(), "").empty());
    EXPECT_TRUE(ui::MatchingNames(files, dir.Dir(), "*.bmp").empty());
    EXPECT_TRUE(ui::MatchingNames(files, dir.Dir() + "missing/", "*.gif").empty());
    EXPECT_EQ(ui::MatchingNames(files, dir.Dir(), "*.GIF"), expected);
    // Directory and mask are one search text: a mask naming a directory searches there.
    EXPECT_EQ(ui::MatchingNames(files, "", dir.Dir() + "*.gif"), expected);
}

}  // namespace
