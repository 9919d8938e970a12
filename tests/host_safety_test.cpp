// The program on a host that is shared, hostile or limited: names with commas, blanks,
// backslashes and characters of any script, symbolic links planted at the names the program
// writes, files that vanish under the picker, size limits, signals, read-only sources and the
// host options. Each case runs the whole program headless with a key script.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/dumps.h"
#include "app/options.h"
#include "host/key_script.h"
#include "support/gif_fixture.h"
#include "support/scenario.h"
#include "ui/exit_status.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Messages looked for on row 14, and the text planted in files that must survive every run.
constexpr const char* Locked = " Locked File ??? ";
constexpr const char* Full = " Drive/Directory FULL ! ";
constexpr const char* Victim = "a file of someone else's";

std::string Text(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

void WriteText(const fs::path& file, std::string_view text) {
    WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Uses symlink_status, so a link is judged by itself, and a link whose target is gone still counts
// as present.
bool Present(const fs::path& path) {
    return fs::exists(fs::symlink_status(path));
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A 640 x 350 capture with its palette record, as the E key finds them.
void WriteEgaCapture(const fs::path& dir) {
    // Each 8 x 8 block gets ((x / 8) + (y / 8)) % 16, with x = i % 640 and y = i / 640. For
    // example, i = 650 is x 10, y 1, and gets 1.
    std::vector<std::uint8_t> raster(640 * 350);
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<std::uint8_t>((i % 640 / 8 + i / 640 / 8) % 16);
    WriteBytes(dir / "EGA350SC.001", raster);
    WriteBytes(dir / "EGAPAL16.001", {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0});
    // Adds the palette file the menu needs beside the capture and its 17-byte palette record.
    WriteEgaPlt(dir);
}

// A complete set of work files as an import leaves them, TEMP.RAW on workDir, TEMP.DRV
// holding `record`.
void WriteWorkSet(const fs::path& here, const fs::path& workDir, const std::string& record) {
    // TEMP.PLT is 777 bytes of 7 wrapped by MemoryImage. TEMP.IMG's two lines give 320 and 200,
    // matching the 64000-byte raster of 3s.
    WriteBytes(here / "TEMP.PLT", MemoryImage(std::vector<std::uint8_t>(777, 7)));
    WriteText(here / "TEMP.X&Y", " 0 \r\n 0 \r\n");
    WriteText(here / "TEMP.IMG", " 320 \r\n 200 \r\n");
    WriteText(here / "TEMP.DRV", record);
    fs::create_directories(workDir);
    WriteBytes(workDir / "TEMP.RAW", std::vector<std::uint8_t>(320 * 200, 3));
}

// The names of the picker's first row (cells of 16 columns, names right-aligned in 12).
std::vector<std::string> PickerRow(const host::Machine& m) {
    // Row 10 as text; `at` walks it byte by byte across all five cells.
    const std::string row = m.RowText(10);
    std::vector<std::string> names;
    std::size_t at = 0;
    for (int cell = 0; cell < 5; ++cell) {
        // Columns are characters; a name may hold multi-byte UTF-8, so count code points.
        std::string cellText;
        int columns = 0;
        // Lead bytes from 0xF0 start 4-byte sequences, from 0xE0 3-byte and from 0xC0 2-byte; any
        // other byte counts as one column. A cell holding one 2-byte character therefore takes 17
        // bytes for its 16 columns.
        while (at < row.size() && columns < 16) {
            std::size_t length = 1;
            const auto lead = static_cast<unsigned char>(row[at]);
            if (lead >= 0xF0)
                length = 4;
            else if (lead >= 0xE0)
                length = 3;
            else if (lead >= 0xC0)
                length = 2;
            cellText += row.substr(at, length);
            at += length;
            ++columns;
        }
        // Blank cells give npos and are skipped, as is the cell holding MORE.
        cellText = TrimRight(cellText);
        const std::size_t first = cellText.find_first_not_of(' ');
        // ««MORE»» follows the last name.
        if (first != std::string::npos && cellText.find("MORE") == std::string::npos)
            names.push_back(cellText.substr(first));
    }
    return names;
}

// ---- 1. The work-disk record is read back as written ----

struct RecordCase {
    const char* name;
    const char* workDir;     // under the test's directory
    bool trailingSeparator;  // in TEMP.DRV
    const char* usersFile;   // a file of the user's own beside it, which must stay
    const char* otherSet;    // a directory whose TEMP.RAW belongs to another set, or ""
};

class WorkDiskRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(WorkDiskRecord, ReuseAndQuitUseTheWholeLine) {
    const RecordCase c = GetParam();
    TempDir here;
    WriteEgaPlt(here.Path());
    const fs::path work = here.Path() / c.workDir;
    // TEMP.DRV holds the work directory's full path, with or without a trailing slash, ended by
    // CRLF.
    WriteWorkSet(here.Path(), work,
                 (here.Path() / c.workDir).string() + (c.trailingSeparator ? "/" : "") + "\r\n");
    // Each user's file runs part of the path straight into temp.raw: "wtemp.raw" from the part
    // before the comma, "rawtemp.raw" with no separator, " a btemp.raw" with the trailing blank
    // dropped. The quit must leave it untouched.
    WriteText(here.Path() / c.usersFile, Victim);
    // "w" is the directory that the part before the comma names, and its TEMP.RAW must survive the
    // quit.
    if (*c.otherSet) {
        fs::create_directory(here.Path() / c.otherSet);
        WriteText(here.Path() / c.otherSet / "TEMP.RAW", "another set");
    }

    // Key T reuses the set: status 3 at the output name, with Source.Path naming the raster on the
    // whole recorded line.
    const ScenarioRun reuse = RunScenario(here.Path(), {.Keys = " Ty"});
    EXPECT_EQ(reuse.ExitStatus, 3);  // at the output name
    EXPECT_EQ(reuse.Session->Source.Path, (work / "TEMP.RAW").string());

    // A second run quits with Y. The raster on that path goes, while the user's file and any other
    // set stay.
    const ScenarioRun quit = RunScenario(here.Path(), {.Keys = " Qy"});
    EXPECT_EQ(quit.ExitStatus, 0);
    EXPECT_FALSE(Present(work / "TEMP.RAW"));
    EXPECT_EQ(Text(here.Path() / c.usersFile), Victim);
    if (*c.otherSet) {
        EXPECT_TRUE(Present(here.Path() / c.otherSet / "TEMP.RAW"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkDiskRecord,
    ::testing::Values(RecordCase{"CommaInThePath", "w,x", true, "wtemp.raw", "w"},
                      RecordCase{"NoTrailingSeparator", "raw", false, "rawtemp.raw", ""},
                      RecordCase{"BlanksInThePath", " a b ", true, " a btemp.raw", ""}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

// ---- 2. Nothing is written through a symbolic link ----

struct LinkCase {
    const char* name;
    const char* link;  // relative to the test's directory ("work/..." is the work disk)
    const char* keys;  // {work} stands for the work disk
    int status;
    const char* message;  // on row 14, or "" for none
    bool linkRemains;     // false: the program deleted the link (never its target)
};

class SymbolicLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymbolicLinks, NeverWriteThroughALinkAtANameTheProgramChose) {
    const LinkCase c = GetParam();
    // `elsewhere` holds the link's target, outside every directory the program writes.
    TempDir here, elsewhere;
    WriteEgaCapture(here.Path());
    WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(64, 40, 16)));
    fs::create_directory(here.Path() / "work");
    const fs::path target = elsewhere.Path() / "precious.txt";
    WriteText(target, Victim);
    fs::create_symlink(target, here.Path() / c.link);
    // Cases whose names start with Quit get a TEMP.DRV naming here/work/, so the quit has a work
    // disk to clean.
    if (std::string(c.name).rfind("Quit", 0) == 0)
        WriteText(here.Path() / "TEMP.DRV", here.Dir() + "work/\r\n");

    std::string keys = c.keys;
    // Replaces the first {work}, six characters, with the work path and its trailing slash.
    if (const auto at = keys.find("{work}"); at != std::string::npos)
        keys.replace(at, 6, here.Dir() + "work/");
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = keys});

    // In every case the target keeps its text, so no write ever went through the link.
    EXPECT_EQ(Text(target), Victim);
    EXPECT_EQ(run.ExitStatus, c.status);
    if (*c.message) {
        EXPECT_NE(run.Row(14).find(c.message), std::string::npos) << run.Row(14);
    }
    // linkRemains false means the program removed the link itself; the target check above shows it
    // never followed the link.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(here.Path() / c.link)), c.linkRemains);
    // Rendering cases also show the run got as far as writing PIC.BLD, so the link was met on the
    // way.
    if (std::string(c.name).rfind("Rendering", 0) == 0) {
        EXPECT_TRUE(fs::exists(here.Path() / "PIC.BLD"));  // the rendering was reached
    }
}

// Key scripts shared by the cases: Import runs the G menu with the work disk typed where {work}
// stands, and Render takes the capture through E to a saved PIC.
constexpr const char* Import = " G {Enter}{work}{Enter}{Enter}";
constexpr const char* Render = " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{idle 300}YB";

// Locked cases end with status 1 and the message on row 14. ImportRaster ends with status 2 and no
// row-14 message, and the rendering and quit-deletion cases end with the link removed.
INSTANTIATE_TEST_SUITE_P(
    Table, SymbolicLinks,
    ::testing::Values(
        LinkCase{"WorkDiskProbe", "work/ruready.now", Import, 1, Locked, true},
        // The raster's create fails as any failed create of it does: its DOS code, status 2.
        LinkCase{"ImportRaster", "work/TEMP.RAW", Import, 2, "", true},
        LinkCase{"SmallWorkFile", "TEMP.PLT", Import, 1, Locked, true},
        // A rendering's files are written under hidden names and renamed: the rename replaces
        // a link at the name, never its target.
        LinkCase{"RenderingRaster", "MVGASCRN.RAW", Render, 3, "", false},
        LinkCase{"RenderingPalette", "MVGASCRN.PLT", Render, 3, "", false},
        LinkCase{"QuitMarker", "temp.xxx", " Qy", 1, Locked, true},
        LinkCase{"QuitDeletesAWorkFileLink", "TEMP.IMG", " Qy", 0, "", false},
        LinkCase{"QuitDeletesTheRawLink", "work/TEMP.RAW", " Qy", 0, "", false}),
    [](const ::testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

// ---- 3 and the sorted listing: the picker hands back the name it showed ----

TEST(Picker, ListsNamesSortedWithoutRegardToCase) {
    // Five names in mixed case; the row must list them sorted without regard to case, each keeping
    // its own case.
    TempDir here;
    WriteEgaPlt(here.Path());
    for (const char* name : {"delta.gif", "Charlie.GIF", "bravo.gif", "ALPHA.gif", "echo.GIF"})
        WriteText(here.Path() / name, "x");
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = " G"});
    EXPECT_EQ(PickerRow(*run.Machine),
              (std::vector<std::string>{"ALPHA.gif", "bravo.gif", "Charlie.GIF", "delta.gif",
                                        "echo.GIF"}));
}

struct VanishCase {
    const char* name;
    int removed;       // cell of the first row whose file goes before Enter
    bool chosenStays;  // the name chosen (cell 1) is still there
};

class PickerRecount : public ::testing::TestWithParam<VanishCase> {};

TEST_P(PickerRecount, TheChosenNameIsTheOneShown) {
    const VanishCase c = GetParam();
    TempDir here;
    WriteEgaPlt(here.Path());
    for (const char* name : {"ALPHA.GIF", "BRAVO.GIF", "CHARLIE.GIF"})
        WriteBytes(here.Path() / name, EncodeGif(MakePicture(16, 8, 16)));
    std::vector<std::string> shown;
    // {Right} puts the bar on cell 1 before the program waits for a key.
    Scenario scenario{.Keys = " G{Right}"};
    // At the wait the row is read, one shown file is removed and Enter is typed. An ASSERT here
    // ends only the lambda, so the size is checked again after the run.
    scenario.OnWait = [&](host::Machine& m) {
        shown = PickerRow(m);
        ASSERT_EQ(shown.size(), 3u);
        fs::remove(here.Path() / shown[static_cast<std::size_t>(c.removed)]);
        m.TypeAhead(host::KeyScript::Parse("{Enter}"));
    };
    const ScenarioRun run = RunScenario(here.Path(), scenario);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(run.ExitStatus, 3);
    // When an earlier name goes, the pick is still shown[1], so the chosen file is the name shown,
    // not whatever sits at that place in a fresh listing.
    if (c.chosenStays) {
        EXPECT_EQ(run.Session->Picker.ChosenName, shown[1]);
        EXPECT_EQ(run.Session->Source.Format,
                  ui::SourceFormat::WorkImage);  // imported, at the output name
    } else {
        // Gone: the picker starts again at its first page, the bar on the first cell.
        EXPECT_NE(run.Session->Source.Format, ui::SourceFormat::WorkImage);
        // Only two files are left to list on the restarted first page.
        EXPECT_EQ(PickerRow(*run.Machine).size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PickerRecount,
                         ::testing::Values(VanishCase{"AnEarlierNameGoes", 0, true},
                                           VanishCase{"TheChosenNameGoes", 1, false},
                                           VanishCase{"ALaterNameGoes", 2, true}),
                         [](const ::testing::TestParamInfo<VanishCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- 4. A file-size limit is a full disk ----

TEST(FileSizeLimit, TheWriteFailsAsOnAFullDisk) {
    TempDir here;
    WriteEgaPlt(here.Path());
    WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(200, 100, 16)));
    // Runs in the EXPECT_EXIT child, so the limit never touches the test process; the child
    // reports only through its exit code.
    const auto runUnderTheLimit = [&] {
        // 10,000 bytes: the probe and the small files fit, the 200 x 100 raster does not.
        const rlimit limit{10000, 10000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const ScenarioRun run = RunScenario(here.Path(), {.Keys = " G{Enter}"});
        // A full disk means status 1 with the full-disk message on row 14, and anything else exits
        // 10.
        const bool full = run.ExitStatus == 1 && run.Row(14).find(Full) != std::string::npos;
        std::_Exit(full ? 0 : 10);
    };
    EXPECT_EXIT(runUnderTheLimit(), ::testing::ExitedWithCode(0), "");
}

// ---- 5 and 12. Names between the program's code page and the host's UTF-8 ----

struct ListedCase {
    const char* name;
    const char* onDisk;
    const char* shown;  // UTF-8 of the glyphs the picker shows
};

class ListedNames : public ::testing::TestWithParam<ListedCase> {};

TEST_P(ListedNames, ShowTheirGlyphsAndOpen) {
    const ListedCase c = GetParam();
    TempDir here;
    WriteEgaPlt(here.Path());
    // Each file is written under a name holding multi-byte, unmappable or non-UTF-8 bytes. The
    // import must open it, reaching WorkImage at status 3, and the screen must show the expected
    // text.
    WriteBytes(here.Path() / c.onDisk, EncodeGif(MakePicture(16, 8, 16)));
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = " G{Enter}"});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Session->Source.Format, ui::SourceFormat::WorkImage) << run.Screen();  // imported
    EXPECT_NE(run.Screen().find(c.shown), std::string::npos) << run.Screen();
}

// The expected text is the name in capitals. A character without a glyph and a byte that is not
// UTF-8 both show as '?', and a backslash is shown as it stands.
INSTANTIATE_TEST_SUITE_P(
    Table, ListedNames,
    ::testing::Values(ListedCase{"Umlaut",
                                 "\xC3\x9C"
                                 "ber.gif",
                                 "\xC3\x9C"
                                 "BER.GIF"},
                      ListedCase{"NoGlyph",
                                 "\xE2\x82\xAC"
                                 "uro.gif",
                                 "?URO.GIF"},
                      ListedCase{"NotUtf8", "bad\xFF.gif", "BAD?.GIF"},
                      ListedCase{"Backslash", "back\\slash.gif", "BACK\\SLASH.GIF"}),
    [](const ::testing::TestParamInfo<ListedCase>& p) { return std::string(p.param.name); });

TEST(TypedNames, ReachTheDiskAsUtf8) {
    TempDir here;
    WriteEgaCapture(here.Path());
    const ScenarioRun run =
        RunScenario(here.Path(),
                    {.Keys = " E{Enter}caf\xC3\xA9{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{idle 300}Y"});
    EXPECT_EQ(run.ExitStatus, 3);  // saved, in the next menu
    // The typed name is created under its UTF-8 bytes for both .BLD and .PLT, never under a
    // one-byte form.
    EXPECT_TRUE(fs::exists(here.Path() / "caf\xC3\xA9.BLD"));
    EXPECT_TRUE(fs::exists(here.Path() / "caf\xC3\xA9.PLT"));
    EXPECT_FALSE(fs::exists(here.Path() / "caf\x82.BLD"));
}

TEST(TypedNames, ACharacterWithoutAGlyphIsRefusedWithABeep) {
    TempDir here;
    WriteEgaCapture(here.Path());
    // The character after PIC is refused with one beep. The output name stays PIC, and the run is
    // still waiting at status 3.
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = " E{Enter}PIC\xE2\x82\xAC{Enter}"});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Session->Run.OutputName, "PIC");
    EXPECT_EQ(run.Beeps(), 1);
}

TEST(TypedNames, APathWithAnUmlautIsFoundAndShown) {
    TempDir here;
    WriteEgaPlt(here.Path());
    const fs::path dir = here.Path() /
                         "\xC3\x9C"
                         "ber";
    fs::create_directory(dir);
    WriteEgaCapture(dir);
    // The directory is typed after E. Row 8 must show its path in capitals, and the picker must
    // list the capture alone.
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = " E " + here.Dir() +
                                                              "\xC3\x9C"
                                                              "ber/{Enter}"});
    EXPECT_EQ(run.ExitStatus, 3);  // in the picker of that directory
    EXPECT_NE(run.Row(8).find("\xC3\x9C"
                              "BER/"),
              std::string::npos)
        << run.Row(8);
    EXPECT_EQ(PickerRow(*run.Machine), std::vector<std::string>{"EGA350SC.001"});
}

TEST(TypedNames, ABackslashTypedIsASeparator) {
    TempDir here;
    WriteEgaPlt(here.Path());
    fs::create_directory(here.Path() / "sub");
    WriteEgaCapture(here.Path() / "sub");
    // A typed backslash becomes a slash in Source.Dir, and the picker lists that directory.
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = " E " + here.Dir() + "sub\\{Enter}"});
    EXPECT_EQ(run.Session->Source.Dir, here.Dir() + "sub/");
    EXPECT_EQ(PickerRow(*run.Machine), std::vector<std::string>{"EGA350SC.001"});
}

// ---- 6. An output name that is only a folder ----

TEST(OutputName, AFolderAloneIsRefusedWithABeep) {
    TempDir here;
    WriteEgaCapture(here.Path());
    fs::create_directory(here.Path() / "sub");
    const ScenarioRun run =
        RunScenario(here.Path(), {.Keys = " E{Enter}sub/{Enter}sub/PIC{Enter}"});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Session->Run.OutputName, "sub/PIC");
    EXPECT_EQ(run.Beeps(), 1);
}

// ---- 7. Host options ----

struct OptionCase {
    const char* name;
    std::function<std::string(const fs::path&)> argument;  // given a scratch directory
    const char* errorHas;                                  // "" : accepted
};

class HostOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(HostOptions, RefusedInOneLine) {
    const OptionCase c = GetParam();
    TempDir dir;
    const std::string arg = c.argument(dir.Path());
    // argv[0] is the program name, so ParseOptions sees one option.
    const char* argv[] = {"huewarp", arg.c_str()};
    std::string error;
    const auto options = app::ParseOptions(2, argv, error);
    // An empty errorHas means the option must be accepted.
    if (*c.errorHas == '\0') {
        EXPECT_TRUE(options.has_value()) << error;
        return;
    }
    EXPECT_FALSE(options.has_value());
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
    // The refusal must fit on a single line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// /dev/zero never ends, so its read must stop at the cap. An image dump name must end in .png, in
// any case of letters.
INSTANTIATE_TEST_SUITE_P(
    Table, HostOptions,
    ::testing::Values(
        OptionCase{"KeyFileIsAFolder",
                   [](const fs::path& d) { return "--keys-file=" + d.string(); },
                   "cannot read the key file"},
        OptionCase{"KeyFileMissing",
                   [](const fs::path& d) { return "--keys-file=" + (d / "none").string(); },
                   "cannot read the key file"},
        OptionCase{"KeyFileEndless", [](const fs::path&) { return "--keys-file=/dev/zero"; },
                   "larger than 16 MiB"},
        OptionCase{"KeyFileOverTheCap",
                   [](const fs::path& d) {
                       // One byte over the cap: (16 << 20) + 1 = 16,777,217 bytes.
                       std::ofstream(d / "big.keys") << std::string((16u << 20) + 1, 'n');
                       return "--keys-file=" + (d / "big.keys").string();
                   },
                   "larger than 16 MiB"},
        OptionCase{"KeyFileAtTheCap",
                   [](const fs::path& d) {
                       // Exactly (16 << 20) = 16,777,216 bytes, which is accepted.
                       std::ofstream(d / "cap.keys") << std::string(16u << 20, 'n');
                       return "--keys-file=" + (d / "cap.keys").string();
                   },
                   ""},
        OptionCase{"DumpImageNotPng",
                   [](const fs::path& d) { return "--dump-image=" + (d / "PIC.BLD").string(); },
                   ".png"},
        OptionCase{"DumpImagePngInCapitals",
                   [](const fs::path& d) { return "--dump-image=" + (d / "SHOT.PNG").string(); },
                   ""}),
    [](const ::testing::TestParamInfo<OptionCase>& p) { return std::string(p.param.name); });

struct DumpCase {
    const char* name;
    bool screen;  // the text dump fails, else the PNG
    ui::ExitStatus runStatus;
    ui::ExitStatus exitStatus;
};

class FailedDumps : public ::testing::TestWithParam<DumpCase> {};

TEST_P(FailedDumps, AreAFailureWhenTheRunSucceeded) {
    const DumpCase c = GetParam();
    TempDir dir;
    host::HeadlessBackend backend;
    host::Machine machine(backend);
    app::HostOptions options;
    // A path in a directory that does not exist, so the dump can never be written.
    const std::string unwritable = (dir.Path() / "missing" / "dump").string();
    (c.screen ? options.DumpScreen : options.DumpImage) = unwritable + (c.screen ? ".txt" : ".png");
    ::testing::internal::CaptureStderr();
    // A failed dump turns run status Quit into DumpFailed, while Fatal and Closed are kept as they
    // were.
    const ui::ExitStatus status = app::WriteDumps(machine, options, c.runStatus);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.exitStatus);
    // Exactly one line reaches stderr, naming the path asked for and no .tmp name.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(unwritable), std::string::npos) << said;
    EXPECT_EQ(said.find(".tmp"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedDumps,
    ::testing::Values(
        DumpCase{"TextAfterQuit", true, ui::ExitStatus::Quit, ui::ExitStatus::DumpFailed},
        DumpCase{"PngAfterQuit", false, ui::ExitStatus::Quit, ui::ExitStatus::DumpFailed},
        DumpCase{"TextAfterFatal", true, ui::ExitStatus::Fatal, ui::ExitStatus::Fatal},
        DumpCase{"PngAfterInterrupt", false, ui::ExitStatus::Closed, ui::ExitStatus::Closed}),
    [](const ::testing::TestParamInfo<DumpCase>& p) { return std::string(p.param.name); });

// ---- 8. Signals end a headless run as a closed window ----

class HeadlessSignals : public ::testing::TestWithParam<int> {};

TEST_P(HeadlessSignals, EndWithStatusFourAndTheDumps) {
    TempDir here;
    WriteEgaPlt(here.Path());
    Scenario scenario{.Keys = " "};
    // Raises the signal at the first wait for a key; the keys after it are never typed.
    scenario.OnWait = [sig = GetParam()](host::Machine& m) {
        ::raise(sig);
        m.TypeAhead(host::KeyScript::Parse("Qy"));  // never reached
    };
    const ScenarioRun run = RunScenario(here.Path(), scenario);
    // Status 4 ends the run, and temp.xxx is absent, so the quit's work never began.
    EXPECT_EQ(run.ExitStatus, 4);
    EXPECT_FALSE(Present(here.Path() / "temp.xxx"));  // the quit never ran
    app::HostOptions options;
    options.DumpScreen = (here.Path() / "screen.txt").string();
    // Dumps written after the signal keep the Closed status, and the screen text still holds the
    // first menu.
    EXPECT_EQ(app::WriteDumps(*run.Machine, options, static_cast<ui::ExitStatus>(run.ExitStatus)),
              ui::ExitStatus::Closed);
    EXPECT_NE(Text(here.Path() / "screen.txt").find("Select Input File Type"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, HeadlessSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             // Case names from the signal number.
                             return p.param == SIGINT    ? std::string("Int")
                                    : p.param == SIGTERM ? std::string("Term")
                                                         : std::string("Hup");
                         });

// ---- 9. Sources are only read ----

struct ReadOnlyCase {
    const char* name;
    const char* source;  // on a medium that refuses every open for writing
    const char* keys;
};

class ReadOnlySources : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlySources, Convert) {
    const ReadOnlyCase c = GetParam();
    TempDir here;
    WriteEgaCapture(here.Path());
    // The work set's raster goes in `here` itself, named by TEMP.DRV.
    WriteWorkSet(here.Path(), here.Path(), here.Dir() + "\r\n");
    Scenario scenario{.Keys = c.keys};
    // Before the run, every open for writing of the source's name is set to fail with EROFS.
    scenario.BeforeRun = [&](host::DosFiles& files) {
        files.InjectFault(host::FaultOp::OpenForWrite, 1, EROFS, c.source, true);
    };
    const ScenarioRun run = RunScenario(here.Path(), scenario);
    // The conversion still saves PIC.BLD, so the source was opened only for reading.
    EXPECT_EQ(run.ExitStatus, 3) << run.Row(14);  // saved, in the next menu
    EXPECT_TRUE(fs::exists(here.Path() / "PIC.BLD"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadOnlySources,
    ::testing::Values(ReadOnlyCase{"Capture", "EGA350SC.001",
                                   " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{idle 300}Y"},
                      ReadOnlyCase{"WorkRaster", "TEMP.RAW",
                                   " TyPIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{idle 300}Y"}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& p) { return std::string(p.param.name); });

// ---- 10. A picture put back into video memory takes the text over it away ----

TEST(ScreenDump, TheRestoredPictureHasNoTextOfTheWipedPrompt) {
    TempDir here;
    WriteEgaCapture(here.Path());
    const ScenarioRun run = RunScenario(
        here.Path(),
        {.Keys = " E{Enter}PIC{Enter}7{Enter}b{Enter}Y{idle 400}{Esc}{idle 30}{Esc}n{idle 300}"});
    EXPECT_EQ(run.ExitStatus, 3);
    const std::string row = TrimRight(run.Row(1));
    const std::string prompt = "Save and Exit [Y/n]";
    ASSERT_GE(row.size(), prompt.size()) << row;
    EXPECT_EQ(row.substr(row.size() - prompt.size()), prompt) << row;
    EXPECT_NE(row.find("Colors Used."), std::string::npos) << row;
}

// ---- 13. The quit deletes only the program's own work files ----

struct QuitCase {
    const char* name;
    bool recordElsewhere;  // TEMP.DRV names another work disk
};

class QuitDeletes : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitDeletes, OnlyTheWorkFilesInAnyCase) {
    const QuitCase c = GetParam();
    TempDir here, work;
    WriteEgaPlt(here.Path());
    // The program's work files in mixed case, beside user files that share the TEMP stem.
    const std::vector<const char*> ours = {"TEMP.PLT", "temp.x&y", "Temp.Img", "temp.raw"};
    const std::vector<const char*> users = {"temp.txt", "Temp.odt", "TEMP.BAK", "temp"};
    for (const char* name : ours) WriteText(here.Path() / name, "work");
    for (const char* name : users) WriteText(here.Path() / name, Victim);
    // TEMP.DRV names either `here` or the other work disk.
    WriteText(here.Path() / "TEMP.DRV", (c.recordElsewhere ? work.Dir() : here.Dir()) + "\r\n");
    WriteText(work.Path() / "Temp.Raw", "work");

    const ScenarioRun run = RunScenario(here.Path(), {.Keys = " Qy"});
    EXPECT_EQ(run.ExitStatus, 0);
    // Every work file in `here` is removed whatever its case, along with TEMP.DRV and temp.xxx,
    // while no user file changes.
    for (const char* name : ours) EXPECT_FALSE(Present(here.Path() / name)) << name;
    for (const char* name : {"TEMP.DRV", "temp.xxx"})
        EXPECT_FALSE(Present(here.Path() / name)) << name;
    for (const char* name : users) EXPECT_EQ(Text(here.Path() / name), Victim) << name;
    // The other disk's Temp.Raw is removed only when TEMP.DRV names that disk.
    EXPECT_EQ(Present(work.Path() / "Temp.Raw"), !c.recordElsewhere);
}

INSTANTIATE_TEST_SUITE_P(Table, QuitDeletes,
                         ::testing::Values(QuitCase{"WorkDiskHere", false},
                                           QuitCase{"WorkDiskElsewhere", true}),
                         [](const ::testing::TestParamInfo<QuitCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
