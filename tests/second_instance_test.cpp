// Two HUEWARPs in one folder. One runs here, in the test's process, and is caught in the middle
// of its work (a rendering's rows, an import's writes, a reuse at its question); the other is
// the program started as its own process at that moment. The second is told that another
// HUEWARP is working there, exits with its own status and touches nothing; the first finishes
// as if alone. Started together, two renderings leave one whole pair, never a mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/disk_changes.h"
#include "support/gif_fixture.h"
#include "support/program_run.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int AnotherInstance = 75;
constexpr const char* Told = "huewarp: Another HUEWARP is working with these files.\n";

// Every file of a folder with its bytes, hidden ones left out (the one at work has its own).
std::map<std::string, std::vector<std::uint8_t>> Contents(const fs::path& dir) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name.front() != '.' && entry.is_regular_file()) files[name] = ReadBytes(entry.path());
    }
    return files;
}

ProgramRun RunSecond(const fs::path& dir, const std::string& keys) {
    return RunProgram(HUEWARP_PROGRAM_PATH, dir, {"--display=headless", "--keys=" + keys});
}

// Converts the capture to NAME.BLD and renders with the key; the keys run out at the quit
// question when `quit` is empty.
std::string RenderKeys(const std::string& name, char rendering, const std::string& quit = "") {
    return " E{Enter}" + name + "{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{await}Y" + rendering +
           (quit.empty() ? "" : "{await}" + quit);
}

TEST(SecondInstance, IsKeptOutOfARenderingUnderWay) {
    TempDir alone, here;
    WriteBandedEgaCapture(alone.Path());
    ASSERT_EQ(RunScenario(alone.Path(), {.Keys = RenderKeys("PIC", 'F')}).ExitStatus, 3);
    WriteBandedEgaCapture(here.Path());
    ASSERT_EQ(RunScenario(here.Path(), {.Keys = RenderKeys("OLD", 'A')}).ExitStatus, 3);
    const auto earlierPair = Contents(here.Path());

    ProgramRun second;
    std::map<std::string, std::vector<std::uint8_t>> duringTheSecond;
    int polls = 0;
    Scenario first{.Keys = RenderKeys("PIC", 'F')};
    first.OnPoll = [&](host::Machine&) {
        if (++polls != 300) return;  // half way through the rows
        second = RunSecond(here.Path(), RenderKeys("TWO", 'B', "n"));
        duringTheSecond = Contents(here.Path());
    };
    const ScenarioRun run = RunScenario(here.Path(), first);
    ASSERT_EQ(polls, 600);
    EXPECT_EQ(run.ExitStatus, 3);  // the quit question, after the pair was written

    EXPECT_EQ(second.Status, AnotherInstance) << second.Err;
    EXPECT_NE(second.Err.find(Told), std::string::npos) << second.Err;
    // It got as far as its own result; the pair on disk was the earlier one, untouched.
    for (const char* name : {"MVGASCRN.RAW", "MVGASCRN.PLT", "OLD.BLD", "OLD.PLT"})
        EXPECT_EQ(duringTheSecond[name], earlierPair.at(name)) << name;
    EXPECT_TRUE(duringTheSecond.count("TWO.BLD"));
    // The first finished as if alone.
    for (const char* name : {"MVGASCRN.RAW", "MVGASCRN.PLT", "PIC.BLD", "PIC.PLT"})
        EXPECT_EQ(ReadBytes(here.Path() / name), ReadBytes(alone.Path() / name)) << name;
}

// Import, then T: the set is being replaced; the second instance is refused at T and at an
// import of its own, and the set the first leaves is its own, whole.
TEST(SecondInstance, IsKeptOutOfAWorkSetBeingImported) {
    TempDir here;
    WriteEgaPlt(here.Path());
    WriteBytes(here.Path() / "old.gif", EncodeGif(MakePicture(40, 30, 8, false, 2)));
    WriteBytes(here.Path() / "new.gif", EncodeGif(MakePicture(320, 200, 16, true, 9)));
    ASSERT_EQ(RunScenario(here.Path(), {.Keys = " G{Right}{Enter}"}).Session->Source.ChosenName,
              "old.gif");

    std::vector<ProgramRun> seconds;
    std::map<std::string, std::vector<std::uint8_t>> before, after;
    host::WatchDiskChanges([&](long) {
        // Once, as soon as the earlier set is withdrawn: the import is under way.
        if (!seconds.empty() || fs::exists(here.Path() / "TEMP.IMG")) return;
        before = Contents(here.Path());
        seconds.push_back(RunSecond(here.Path(), " Ty"));
        seconds.push_back(RunSecond(here.Path(), " G{Right}{Enter}"));
        seconds.push_back(RunSecond(here.Path(), " Qy"));
        after = Contents(here.Path());
    });
    const ScenarioRun first = RunScenario(here.Path(), {.Keys = " G{Enter}"});
    host::WatchDiskChanges(nullptr);
    EXPECT_EQ(first.Session->Source.ChosenName, "new.gif");
    ASSERT_EQ(seconds.size(), 3u);
    for (const ProgramRun& second : seconds) {
        EXPECT_EQ(second.Status, AnotherInstance) << second.Err;
        EXPECT_NE(second.Err.find(Told), std::string::npos) << second.Err;
    }
    EXPECT_EQ(after, before);

    const ScenarioRun reuse = RunScenario(here.Path(), {.Keys = " Ty"});
    EXPECT_EQ(reuse.Session->Source.Format, ui::SourceFormat::WorkImage);
    EXPECT_EQ(reuse.Session->Source.ImageWidth, 320);
    EXPECT_EQ(ReadBytes(here.Path() / "TEMP.RAW"),
              DecodeWithGiflib(ReadBytes(here.Path() / "new.gif")).Pixels);
}

// The other way round: an instance at T's question holds the set it is about to take; an
// import beside it is refused.
TEST(SecondInstance, IsKeptOutOfAWorkSetInUse) {
    TempDir here;
    WriteEgaPlt(here.Path());
    WriteBytes(here.Path() / "old.gif", EncodeGif(MakePicture(40, 30, 8, false, 2)));
    WriteBytes(here.Path() / "new.gif", EncodeGif(MakePicture(64, 48, 16, false, 9)));
    ASSERT_EQ(RunScenario(here.Path(), {.Keys = " G{Right}{Enter}"}).ExitStatus, 3);
    const auto set = Contents(here.Path());

    ProgramRun second;
    Scenario first{.Keys = " T"};
    first.OnWait = [&](host::Machine& m) {
        second = RunSecond(here.Path(), " G{Enter}");
        m.TypeAhead(host::KeyScript::Parse("y"));
    };
    const ScenarioRun run = RunScenario(here.Path(), first);
    EXPECT_EQ(second.Status, AnotherInstance) << second.Err;
    EXPECT_EQ(Contents(here.Path()), set);
    EXPECT_EQ(run.Session->Source.Format, ui::SourceFormat::WorkImage);
    EXPECT_EQ(run.Session->Source.ImageWidth, 40);
}

// Two renderings started at the same moment, again and again: each either renders or is told
// that the other is working, and the pair left is one of the two, whole.
TEST(SecondInstance, RenderingsStartedTogetherLeaveOneWholePair) {
    std::map<char, std::map<std::string, std::vector<std::uint8_t>>> alone;
    for (const char rendering : {'A', 'C'}) {
        TempDir dir;
        WriteBandedEgaCapture(dir.Path());
        ASSERT_EQ(RunSecond(dir.Path(), RenderKeys("PIC", rendering, "n")).Status, 0);
        alone[rendering] = {{"MVGASCRN.RAW", ReadBytes(dir.Path() / "MVGASCRN.RAW")},
                            {"MVGASCRN.PLT", ReadBytes(dir.Path() / "MVGASCRN.PLT")}};
    }
    int refused = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        TempDir here;
        WriteBandedEgaCapture(here.Path());
        ProgramRun runs[2];
        std::thread other([&] { runs[1] = RunSecond(here.Path(), RenderKeys("TWO", 'C', "n")); });
        runs[0] = RunSecond(here.Path(), RenderKeys("ONE", 'A', "n"));
        other.join();
        for (const ProgramRun& r : runs) {
            EXPECT_TRUE(r.Status == 0 || r.Status == AnotherInstance) << r.Err;
            if (r.Status == AnotherInstance) {
                EXPECT_NE(r.Err.find(Told), std::string::npos) << r.Err;
                ++refused;
            }
        }
        const std::map<std::string, std::vector<std::uint8_t>> pair = {
            {"MVGASCRN.RAW", ReadBytes(here.Path() / "MVGASCRN.RAW")},
            {"MVGASCRN.PLT", ReadBytes(here.Path() / "MVGASCRN.PLT")}};
        EXPECT_TRUE(pair == alone['A'] || pair == alone['C']);
        if (runs[0].Status == AnotherInstance) {
            EXPECT_TRUE(pair == alone['C']);
        }
        if (runs[1].Status == AnotherInstance) {
            EXPECT_TRUE(pair == alone['A']);
        }
    }
    RecordProperty("refused", refused);
}

}  // namespace
