#include "app/summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/machine.h"
#include "support/gif_fixture.h"
#include "support/scenario.h"

namespace {

using testing_support::EncodeGif;
using testing_support::MakePicture;
using testing_support::RunScenario;
using testing_support::Scenario;
using testing_support::ScenarioRun;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteEgaPlt;

const app::SummaryTools Tools{"tools/huewarp-export", "tools/huewarp-samples"};

// EGA350SC.001 in sixteen bands with the default EGA colours.
void WriteEgaCapture(const TempDir& dir) {
    std::vector<std::uint8_t> raster(640 * 350);
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<std::uint8_t>((i % 640) / 40 ^ (i / 640) / 22);
    WriteBytes(dir.Path() / "EGA350SC.001", raster);
    WriteBytes(dir.Path() / "EGAPAL16.001",
               {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0});
    WriteEgaPlt(dir.Path());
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
        "to see them as PNGs: tools/huewarp-export PIC.BLD -o pic.png && "
        "tools/huewarp-export MVGASCRN.RAW -o mvgascrn.png"};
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
              std::vector<std::string>{"the key script ran out while the program waited for a "
                                       "key at: Match Cutoff   (01-99) ->"});

    auto aborted =
        RunScenario(dir.Path(), {.Keys = " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}Y"
                                         "A{idle 3}{Esc}Y{await}Q{await}n"});
    EXPECT_EQ(aborted.ExitStatus, 0);
    const auto lines = Summary(aborted);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("wrote PIC.BLD and PIC.PLT (320x200, ", 0), 0u);
    EXPECT_EQ(lines[1], "to see them as PNGs: tools/huewarp-export PIC.BLD -o pic.png");
    // Where no tool can be typed (the web page), the pictures are named and no command is.
    const std::vector<std::string> noTools = {lines[0]};
    EXPECT_EQ(app::SummaryLines(aborted.Session->Report, ui::ExitStatus::Quit, *aborted.Machine,
                                app::SummaryTools{"", ""}),
              noTools);
}

TEST(Summary, FatalMessagesComeWithAWayOutWhereThereIsOne) {
    {
        TempDir dir;
        auto run = RunScenario(dir.Path(), {.Keys = ""});
        ASSERT_EQ(run.ExitStatus, 1);
        const std::vector<std::string> expected = {
            "EGA.PLT file missing.  Program aborting.",
            "run it where EGA.PLT is; `tools/huewarp-samples DIR` writes one into DIR, with "
            "sample pictures"};
        EXPECT_EQ(Summary(run), expected);
        const std::vector<std::string> noTools = {expected[0]};
        EXPECT_EQ(app::SummaryLines(run.Session->Report, ui::ExitStatus::Fatal, *run.Machine,
                                    app::SummaryTools{"", ""}),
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
        ASSERT_EQ(lines.size(), 2u) << run.Screen();
        EXPECT_NE(lines[0].find(version89 ? "Bad GIF siganture" : ">16 colors"), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("`convert IN -colors 16 GIF87:OUT.gif`"), std::string::npos);
    }
}

// The way out is chosen by what ended the run and by the kind of source in hand, never by the
// words of the message: a source kind that is no GIF gets no GIF advice for its colours.
TEST(Summary, AWayOutFollowsTheConditionAndTheSourceKind) {
    const std::string egaHint =
        "run it where EGA.PLT is; `tools/huewarp-samples DIR` writes one into DIR, with sample "
        "pictures";
    const std::string gifHint =
        "only GIF87a files of up to 16 colours are read; make one from any picture with "
        "`convert IN -colors 16 GIF87:OUT.gif`";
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
        std::vector<std::string> expected = {c.message};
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
         {"Locked File ???", "/disk/TEMP.RAW: Permission denied"}},
        {"work raster",
         ui::FatalEnd{ui::Condition::WorkRasterNotCreated, 0, 'G',
                      ui::ConditionMessage(ui::Condition::WorkRasterNotCreated),
                      "/ram/TEMP.RAW: Read-only file system (DOS error 5)"},
         ui::ExitStatus::WorkRasterNotCreated,
         {"TEMP.RAW cannot be created on the work disk.",
          "/ram/TEMP.RAW: Read-only file system (DOS error 5)"}},
        {"another instance",
         ui::FatalEnd{ui::Condition::AnotherInstance, 0, 'T',
                      ui::ConditionMessage(ui::Condition::AnotherInstance), ""},
         ui::ExitStatus::AnotherInstance,
         {"Another HUEWARP is working with these files."}},
        {"closed",
         std::nullopt,
         ui::ExitStatus::Closed,
         {"ended before the program quit: the window was closed or the program interrupted"}},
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
    };
    for (const auto& c : cases) {
        auto run = RunScenario(dir.Path(), {.Keys = c.keys});
        ASSERT_EQ(run.ExitStatus, 3) << c.keys;
        const std::vector<std::string> expected = {
            std::string("the key script ran out while the program waited for a key at: ") + c.line};
        EXPECT_EQ(Summary(run), expected) << c.keys;
    }
}

}  // namespace
