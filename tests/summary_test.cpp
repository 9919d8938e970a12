#include "app/summary.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/tool_commands.h"
#include "host/backend.h"
#include "host/machine.h"
#include "support/gif_fixture.h"
#include "support/program_run.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EncodeGif;
using testing_support::MakePicture;
using testing_support::RunScenario;
using testing_support::Scenario;
using testing_support::ScenarioRun;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteEgaPlt;

const app::SummaryTools Tools{"tools/huewarp-export", "tools/huewarp-samples",
                              "tools/huewarp-prepare"};
const app::SummaryTools NoTools{"", "", ""};

// EGA350SC.001 in sixteen bands with the default EGA colours.
void WriteEgaCapture(const fs::path& dir) {
    std::vector<std::uint8_t> raster(640 * 350);
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<std::uint8_t>((i % 640) / 40 ^ (i / 640) / 22);
    WriteBytes(dir / "EGA350SC.001", raster);
    WriteBytes(dir / "EGAPAL16.001", {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0});
    WriteEgaPlt(dir);
}
void WriteEgaCapture(const TempDir& dir) {
    WriteEgaCapture(dir.Path());
}

std::vector<std::string> Summary(const ScenarioRun& run) {
    return app::SummaryLines(run.Session->Report, static_cast<ui::ExitStatus>(run.ExitStatus),
                             *run.Machine, Tools);
}

TEST(Summary, AFullRunNamesTheResultTheRenderingAndHowToSeeThem) {
    // The count of the 320x200 picture is the one shown at its end prompt; the rendering after
    // it may add colours.
    int colours = 0;
    {
        TempDir dir;
        WriteEgaCapture(dir);
        auto saved = RunScenario(dir.Path(), {.Keys = " E{Enter}PIC{Enter}40{Enter}A{Enter}Y"
                                                      "{await}{Esc}"});
        ASSERT_EQ(saved.ExitStatus, 3);
        colours = saved.Session->Run.LastIndex;
        ASSERT_GT(colours, 15);
        ASSERT_NE(saved.Row(1).find(std::to_string(colours) + " Colors Used."), std::string::npos);
    }
    TempDir dir;
    WriteEgaCapture(dir);
    auto run = RunScenario(dir.Path(),
                           {.Keys = " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}YF"
                                    "{await}n"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Screen();
    const std::vector<std::string> expected = {
        "wrote PIC.BLD and PIC.PLT (320x200, " + std::to_string(colours) + " colours)",
        "wrote MVGASCRN.RAW and MVGASCRN.PLT (800x600)",
        "to see them as PNGs (pic.png and mvgascrn.png here): tools/huewarp-export --aspect "
        "PIC.BLD MVGASCRN.RAW -o ."};
    EXPECT_EQ(Summary(run), expected);
}

// An aborted rendering leaves the earlier pair as it was: it is not reported as written; a
// result refused with N neither.
TEST(Summary, WhatWasNotCompletedIsNotReported) {
    TempDir dir;
    WriteEgaCapture(dir);
    auto refused = RunScenario(
        dir.Path(), {.Keys = " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}N"});
    EXPECT_EQ(refused.ExitStatus, 3);
    EXPECT_EQ(Summary(refused),
              (std::vector<std::string>{"nothing written",
                                        "the key script ran out while the program waited for a "
                                        "key at: Match Cutoff   (01-99) ->"}));

    auto aborted =
        RunScenario(dir.Path(), {.Keys = " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}Y"
                                         "A{idle 3}{Esc}Y{await}Q{await}n"});
    EXPECT_EQ(aborted.ExitStatus, 0);
    const auto lines = Summary(aborted);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("wrote PIC.BLD and PIC.PLT (320x200, ", 0), 0u);
    EXPECT_EQ(lines[1],
              "to see them as PNGs (pic.png here): tools/huewarp-export --aspect PIC.BLD -o .");
    // Where no tool can be typed (the web page), the pictures are named and no command is.
    const std::vector<std::string> noTools = {lines[0]};
    EXPECT_EQ(
        app::SummaryLines(aborted.Session->Report, ui::ExitStatus::Quit, *aborted.Machine, NoTools),
        noTools);
}

TEST(Summary, FatalMessagesComeWithAWayOutWhereThereIsOne) {
    {
        TempDir dir;
        auto run = RunScenario(dir.Path(), {.Keys = ""});
        ASSERT_EQ(run.ExitStatus, 1);
        const std::vector<std::string> expected = {
            "nothing written", "EGA.PLT file missing.  Program aborting.",
            "run it where EGA.PLT is; `tools/huewarp-samples DIR` writes one into DIR, with "
            "sample pictures"};
        EXPECT_EQ(Summary(run), expected);
        const std::vector<std::string> noTools = {expected[0], expected[1]};
        EXPECT_EQ(
            app::SummaryLines(run.Session->Report, ui::ExitStatus::Fatal, *run.Machine, NoTools),
            noTools);
    }
    for (const bool version89 : {true, false}) {
        TempDir here, work;
        WriteEgaPlt(here.Path());
        auto picture = MakePicture(64, 48, version89 ? 16 : 32);
        picture.Version89 = version89;
        WriteBytes(here.Path() / "cat.gif", EncodeGif(picture));
        auto run =
            RunScenario(here.Path(), {.Keys = " G {Enter}" + work.Dir() + "{Enter}{Enter}{Enter}"});
        ASSERT_EQ(run.ExitStatus, 1) << run.Screen();
        const auto lines = Summary(run);
        ASSERT_EQ(lines.size(), 3u) << run.Screen();
        EXPECT_EQ(lines[0], "nothing written");
        EXPECT_NE(lines[1].find(version89 ? "Bad GIF siganture" : ">16 colors"), std::string::npos)
            << lines[1];
        // What the screen shows of a GIF89a: the two letters before the signature's own.
        if (version89) {
            EXPECT_NE(run.Screen().find("IFBad GIF siganture"), std::string::npos);
        }
        EXPECT_NE(lines[2].find("`tools/huewarp-prepare PICTURE .`"), std::string::npos);
    }
}

// The way out is chosen by what ended the run and by the kind of source in hand, never by the
// words of the message: a source kind that is no GIF gets no GIF advice for its colours.
TEST(Summary, AWayOutFollowsTheConditionAndTheSourceKind) {
    const std::string egaHint =
        "run it where EGA.PLT is; `tools/huewarp-samples DIR` writes one into DIR, with sample "
        "pictures";
    const std::string gifHint =
        "only GIF87a files of up to 16 colours are read; make one from any picture (PNG, JPEG, "
        "GIF, BMP, WebP) with `tools/huewarp-prepare PICTURE .`";
    struct Case {
        ui::Condition what;
        char sourceKind;
        std::string message;
        std::string hint;  // empty: none
    };
    const Case cases[] = {
        {ui::Condition::EgaPltMissing, 0, "EGA.PLT file missing.  Program aborting.", egaHint},
        {ui::Condition::BadGifSignature, 'G', "87Bad GIF siganture", gifHint},
        {ui::Condition::TooManyColours, 'G', ">16 colors !  Use HUECUT.", gifHint},
        // An incomplete set of work files is made anew from a GIF.
        {ui::Condition::TooManyColours, 'T', ">16 colors !  Use HUECUT.", gifHint},
        // A key that imports no GIF.
        {ui::Condition::TooManyColours, 'P', ">16 colors !  Use HUECUT.", ""},
        {ui::Condition::ScreenTooWide, 'G', "Screen witdh is > 2048 pixels !", ""},
        // Words that once chose a hint, under a condition that has none.
        {ui::Condition::FileError, 'G', "Bad GIF siganture EGA.PLT >16 colors", ""},
    };
    host::HeadlessBackend backend;
    const host::Machine machine(backend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " / " + std::string(1, c.sourceKind));
        ui::RunReport report;
        report.Fatal = ui::FatalEnd{c.what, 0, c.sourceKind, "  " + c.message + " "};
        std::vector<std::string> expected = {"nothing written", c.message};
        if (!c.hint.empty()) expected.push_back(c.hint);
        EXPECT_EQ(app::SummaryLines(report, ui::ExitStatus::Fatal, machine, Tools), expected);
    }
}

// Every end that is not a quit says why on standard error: the message and the host's words
// for a file error (which file, and why), the work raster that could not be made (whose screen
// shows only its DOS code), another HUEWARP at work, a window closed or an interrupt.
TEST(Summary, EveryEndButAQuitNamesItsCause) {
    struct Case {
        const char* what;
        std::optional<ui::FatalEnd> fatal;
        ui::ExitStatus status;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"file error",
         ui::FatalEnd{ui::Condition::FileError, 70, 'T', " Locked File ??? ",
                      "/disk/TEMP.RAW: Permission denied"},
         ui::ExitStatus::Fatal,
         {"nothing written", "Locked File ???", "/disk/TEMP.RAW: Permission denied"}},
        {"work raster",
         ui::FatalEnd{ui::Condition::WorkRasterNotCreated, 0, 'G',
                      ui::ConditionMessage(ui::Condition::WorkRasterNotCreated),
                      "/ram/TEMP.RAW: Read-only file system (DOS error 5)"},
         ui::ExitStatus::WorkRasterNotCreated,
         {"nothing written", "TEMP.RAW cannot be created on the work disk.",
          "/ram/TEMP.RAW: Read-only file system (DOS error 5)"}},
        {"another instance",
         ui::FatalEnd{ui::Condition::AnotherInstance, 0, 'T',
                      ui::ConditionMessage(ui::Condition::AnotherInstance), ""},
         ui::ExitStatus::AnotherInstance,
         {"nothing written", "Another HUEWARP is working with these files."}},
        {"closed",
         std::nullopt,
         ui::ExitStatus::Closed,
         {"nothing written",
          "ended before the program quit: the window was closed or the program interrupted"}},
    };
    host::HeadlessBackend backend;
    const host::Machine machine(backend);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::RunReport report;
        report.Fatal = c.fatal;
        if (c.fatal) {
            EXPECT_EQ(ui::ExitStatusOf(c.fatal->What), c.status);
        }
        EXPECT_EQ(app::SummaryLines(report, c.status, machine, Tools), c.lines);
    }
}

// A script that runs out names the line the program was waiting at: the centred question
// whose row the cursor has already left, or a line prompt.
TEST(Summary, AScriptThatRanOutNamesTheLineWaitedAt) {
    TempDir dir;
    WriteEgaCapture(dir);
    const struct {
        const char* keys;
        const char* line;
    } cases[] = {
        {"", "Press any key."},
        {" ", "[Q]uit to DOS"},
        {" E{Enter}PIC{Enter}40{Enter}", "Matrix [A]-2x2 [B]-3x3 ->"},
        {" E{Enter}PIC{Enter}40{Enter}A{Enter}", "Correct? [Y/n] or [Esc]"},
        // A line typed at: the cursor's row.
        {" E{Enter}", "FILEname:____________________________"},
        {" E{Enter}PIC{Enter}4", "Match Cutoff   (01-99) -> 4"},
    };
    for (const auto& c : cases) {
        auto run = RunScenario(dir.Path(), {.Keys = c.keys});
        ASSERT_EQ(run.ExitStatus, 3) << c.keys;
        const std::vector<std::string> expected = {
            "nothing written",
            std::string("the key script ran out while the program waited for a key at: ") + c.line};
        EXPECT_EQ(Summary(run), expected) << c.keys;
    }
}

// Each output name refused is said; where the script ran out at a prompt, the last refusal goes
// with it; a long row of refusals keeps its latest few and counts the rest.
TEST(Summary, RefusedOutputNamesAreSaid) {
    TempDir dir;
    WriteEgaCapture(dir);
    WriteBytes(dir.Path() / "PIC.BLD", {});
    const std::string exists = "PIC.BLD exists (results are never overwritten)";
    const std::string waited =
        "the key script ran out while the program waited for a key at: "
        "FILEname:____________________________; the last output name refused: ";
    const struct {
        std::string keys;
        int status;
        std::vector<std::string> lines;  // after the lines of the pictures written
    } cases[] = {
        {" E{Enter}PIC{Enter}", 3, {"nothing written", waited + exists}},
        {" E{Enter}PIC{Enter}nowhere/X{Enter}NEW{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}YQn",
         0,
         {"output name refused: " + exists,
          "output name refused: the folder nowhere/ does not exist"}},
        {" E{Enter}PIC{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}x/{Enter}",
         3,
         {"nothing written", "2 earlier output names refused",
          "output name refused: no name was typed", "output name refused: no name was typed",
          "output name refused: no name was typed", "output name refused: no name was typed",
          waited + "x/ is a folder, not a name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto run = RunScenario(dir.Path(), {.Keys = c.keys});
        ASSERT_EQ(run.ExitStatus, c.status) << run.Screen();
        std::vector<std::string> lines = Summary(run);
        if (c.status == 0) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0].rfind("wrote NEW.BLD and NEW.PLT (320x200, ", 0), 0u);
            lines.erase(lines.begin(), lines.begin() + 2);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// The names are the files' own (the program's code page turned into the host's UTF-8) and every
// word of the command reads back unchanged in a shell.
TEST(Summary, NamesAreTheFilesOwnAndTheCommandIsQuoted) {
    ui::RunReport report;
    report.Written.push_back({"my pic's.BLD", "my pic's.PLT", 320, 200, 20});
    report.Written.push_back({"caf\x82/MVGASCRN.RAW", "caf\x82/MVGASCRN.PLT", 640, 480, 0});
    report.Written.push_back({"-x.BLD", "-x.PLT", 320, 200, 16});
    host::HeadlessBackend backend;
    const host::Machine machine(backend);
    const app::SummaryTools tools{"/opt/hue warp/huewarp-export", "", ""};
    const std::vector<std::string> expected = {
        "wrote my pic's.BLD and my pic's.PLT (320x200, 20 colours)",
        "wrote caf\u00e9/MVGASCRN.RAW and caf\u00e9/MVGASCRN.PLT (640x480)",
        "wrote -x.BLD and -x.PLT (320x200, 16 colours)",
        "to see them as PNGs (my pic's.png, mvgascrn.png and -x.png here): '/opt/hue "
        "warp/huewarp-export' --aspect 'my pic'\\''s.BLD' 'caf\u00e9/MVGASCRN.RAW' ./-x.BLD -o ."};
    EXPECT_EQ(app::SummaryLines(report, ui::ExitStatus::Quit, machine, tools), expected);
}

// ---- The companion tools as the person types them ----

void MakeProgram(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
}

TEST(ToolCommands, TheBareNameOnlyWhereThePathFindsThatVeryProgram) {
    TempDir dir;
    const fs::path build = dir.Path() / "build";
    MakeProgram(build / "huewarp");
    MakeProgram(build / "tools" / "huewarp-export");
    const fs::path installed = dir.Path() / "bin";
    MakeProgram(installed / "huewarp");
    MakeProgram(installed / "huewarp-export");
    const fs::path other = dir.Path() / "other";
    MakeProgram(other / "huewarp-export");
    const std::string buildTool = (build / "tools" / "huewarp-export").string();
    const struct {
        const char* name;
        fs::path program;
        std::string searchPath;
        std::string command;
    } cases[] = {
        {"build, not on the PATH", build / "huewarp", "/usr/bin:/bin", buildTool},
        {"build's tools on the PATH", build / "huewarp", "/usr/bin:" + (build / "tools").string(),
         "huewarp-export"},
        // Another program of that name comes first: only the whole path runs this one.
        {"another first on the PATH", build / "huewarp",
         other.string() + ":" + (build / "tools").string(), buildTool},
        {"installed beside, on the PATH", installed / "huewarp", installed.string(),
         "huewarp-export"},
        {"installed beside, not on the PATH", installed / "huewarp", "",
         (installed / "huewarp-export").string()},
        {"not beside at all", dir.Path() / "huewarp", "", "huewarp-export"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::ToolCommand("huewarp-export", c.program, c.searchPath), c.command) << c.name;
    }
}

// What the person sees at the end, pasted into a shell in the folder the program ran in (a
// folder with a blank in its name, far from the build), makes PNGs of the 4:3 shape the
// pictures had on the screen: with the tool's whole path, and with its bare name on the PATH.
TEST(SummaryCommands, PastedWhereTheProgramRanTheyMakeFourByThreePngs) {
    const fs::path tools = fs::path(HUEWARP_EXPORT_PATH).parent_path();
    const char* keptPath = std::getenv("PATH");
    const std::string usual = keptPath != nullptr ? keptPath : "/usr/bin:/bin";
    for (const std::string& searchPath : {usual, tools.string() + ":" + usual}) {
        SCOPED_TRACE(searchPath);
        TempDir top;
        const fs::path here = top.Path() / "my run";
        fs::create_directory(here);
        WriteEgaCapture(here);
        ::setenv("PATH", searchPath.c_str(), 1);
        const testing_support::ProgramRun run = testing_support::RunProgram(
            HUEWARP_PROGRAM_PATH, here,
            {"--display=headless",
             "--keys= E{Enter}MY PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}YB{await}n"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string marker = "to see them as PNGs (my pic.png and mvgascrn.png here): ";
        const auto at = run.Err.find(marker);
        ASSERT_NE(at, std::string::npos) << run.Err;
        const std::string command =
            run.Err.substr(at + marker.size(), run.Err.find('\n', at) - at - marker.size());
        EXPECT_EQ(command.rfind(searchPath == usual ? "/" : "huewarp-export ", 0), 0u) << command;

        const testing_support::ProgramRun pasted =
            testing_support::RunProgram("/bin/sh", here, {"-c", command});
        ::setenv("PATH", usual.c_str(), 1);
        ASSERT_EQ(pasted.Status, 0) << pasted.Err;
        // 320x200 and 360x480, each on the 4:3 screen.
        for (const auto& [name, width, height] :
             {std::tuple{"my pic.png", 640, 480}, std::tuple{"mvgascrn.png", 720, 540}}) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_file(&image, (here / name).c_str())) << name;
            EXPECT_EQ(image.width, static_cast<png_uint_32>(width)) << name;
            EXPECT_EQ(image.height, static_cast<png_uint_32>(height)) << name;
            EXPECT_EQ(image.width * 3, image.height * 4) << name;
            png_image_free(&image);
        }
    }
}

}  // namespace
