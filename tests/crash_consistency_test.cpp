// A program killed at any moment: the run is repeated in a child process that ends just before
// its first change to the disk, then before its second, and so on past its last (as a kill
// there would end it: nothing more reaches the disk and nothing is tidied up). After each stop,
// key T offers only a whole set of work files, the earlier one or the new one; a result is
// there whole or not at all; the rendering pair is the earlier one or the new one, or a raster
// without a palette (no pair), never one rendering's raster beside another's palette.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/disk_changes.h"
#include "support/gif_fixture.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

constexpr int Stopped = 86;

// The changes a whole run makes to the disk.
long ChangesOf(const std::function<void()>& run) {
    long counted = 0;
    host::WatchDiskChanges([&](long n) { counted = n; });
    run();
    host::WatchDiskChanges(nullptr);
    return counted;
}

// Runs `run` in a child process ended just before its nth change to the disk; false when the
// run finished first.
bool StoppedBefore(long nth, const std::function<void()>& run) {
    const pid_t child = ::fork();
    if (child == 0) {
        host::WatchDiskChanges([nth](long n) {
            if (n == nth) ::_exit(Stopped);
        });
        run();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == Stopped;
}

// The named (not hidden) files of a folder with their bytes.
Files Contents(const fs::path& dir) {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name.front() != '.' && entry.is_regular_file()) files[name] = ReadBytes(entry.path());
    }
    return files;
}

Files Only(const Files& all, const std::vector<std::string>& names) {
    Files some;
    for (const std::string& name : names) {
        if (const auto it = all.find(name); it != all.end()) some.insert(*it);
    }
    return some;
}

// What key T does with the folder: the set it offers and takes (its four files and the sizes
// it read), or none.
struct Reuse {
    bool Offered = false;
    Files Set;
    int Width = 0, Height = 0, RowLength = 0, RowCount = 0;
};

Reuse TryReuse(const fs::path& here) {
    const ScenarioRun run = RunScenario(here, {.Keys = " Ty"});
    Reuse reuse;
    const ui::Source& source = run.Session->Source;
    reuse.Offered = source.Format == ui::SourceFormat::WorkImage;
    if (!reuse.Offered) return reuse;
    reuse.Set = Only(Contents(here), {"TEMP.PLT", "TEMP.X&Y", "TEMP.IMG"});
    reuse.Set["TEMP.RAW"] = ReadBytes(source.Path);
    reuse.Width = source.ImageWidth;
    reuse.Height = source.ImageHeight;
    reuse.RowLength = source.RowLength;
    reuse.RowCount = source.RowCount;
    return reuse;
}

// ---- A GIF import over an earlier one ----

struct ImportCase {
    const char* name;
    bool otherWorkDisk;  // the new set's raster goes elsewhere
};

class KilledImport : public ::testing::TestWithParam<ImportCase> {
  protected:
    // EGA.PLT, two GIFs of other sizes and colours, and the set of old.gif.
    void Prepare(const TempDir& here, const TempDir& work) {
        WriteEgaPlt(here.Path());
        WriteBytes(here.Path() / "old.gif", EncodeGif(MakePicture(40, 30, 8, false, 2)));
        GifPicture fresh = MakePicture(64, 48, 16, true, 9);
        fresh.ScreenHeight = 60;  // an image above rows of its screen that stay zeros
        WriteBytes(here.Path() / "new.gif", EncodeGif(fresh));
        // G, the picker's second name (old.gif) on the current directory as work disk.
        const ScenarioRun old = RunScenario(here.Path(), {.Keys = " G{Right}{Enter}"});
        ASSERT_EQ(old.Session->Source.ChosenName, "old.gif");
        (void)work;
    }
    // new.gif, its raster on the other work disk or here.
    std::function<void()> ImportNew(const TempDir& here, const TempDir& work) const {
        const std::string keys =
            GetParam().otherWorkDisk ? " G {Enter}" + work.Dir() + "{Enter}{Enter}" : " G{Enter}";
        return [dir = here.Path(), keys] { RunScenario(dir, {.Keys = keys}); };
    }
};

TEST_P(KilledImport, LeavesTheEarlierSetOrTheNewOneOrNone) {
    Reuse earlier, fresh;
    long changes = 0;
    {
        TempDir here, work;
        Prepare(here, work);
        earlier = TryReuse(here.Path());
        changes = ChangesOf(ImportNew(here, work));
        fresh = TryReuse(here.Path());
    }
    ASSERT_TRUE(earlier.Offered);
    ASSERT_TRUE(fresh.Offered);
    ASSERT_EQ(fresh.RowCount, 48);
    ASSERT_NE(earlier.Set, fresh.Set);
    ASSERT_GT(changes, 5);

    int offeredEarlier = 0, offeredNew = 0, none = 0;
    for (long stop = 1; stop <= changes + 1; ++stop) {
        SCOPED_TRACE("stopped before change " + std::to_string(stop));
        TempDir here, work;
        Prepare(here, work);
        EXPECT_EQ(StoppedBefore(stop, ImportNew(here, work)), stop <= changes);
        const Reuse reuse = TryReuse(here.Path());
        if (!reuse.Offered) {
            ++none;
            continue;
        }
        const Reuse& expected = reuse.Set == earlier.Set ? earlier : fresh;
        EXPECT_EQ(reuse.Set, expected.Set) << "a mixed set was offered";
        EXPECT_EQ(reuse.Width, expected.Width);
        EXPECT_EQ(reuse.RowCount, expected.RowCount);
        ++(&expected == &earlier ? offeredEarlier : offeredNew);
    }
    // The earlier set up to its withdrawal, none while the new one is written, then the new.
    EXPECT_GT(offeredEarlier, 0);
    EXPECT_GT(none, 0);
    EXPECT_GE(offeredNew, 1);
    RecordProperty("stops", static_cast<int>(changes + 1));
    RecordProperty("offeredEarlier", offeredEarlier);
    RecordProperty("none", none);
    RecordProperty("offeredNew", offeredNew);
}

INSTANTIATE_TEST_SUITE_P(Table, KilledImport,
                         ::testing::Values(ImportCase{"SameWorkDisk", false},
                                           ImportCase{"OtherWorkDisk", true}),
                         [](const ::testing::TestParamInfo<ImportCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- A save and a rendering over an earlier rendering ----

std::string RenderKeys(const std::string& name, char rendering) {
    return " E{Enter}" + name + "{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{await}Y" + rendering +
           "{await}n";
}

// The capture and the pair of an earlier rendering (320 x 400) with its result OLD.
void PrepareCapture(const TempDir& here) {
    WriteBandedEgaCapture(here.Path());
    ASSERT_EQ(RunScenario(here.Path(), {.Keys = RenderKeys("OLD", 'A')}).ExitStatus, 0);
}

TEST(KilledSave, LeavesWholeResultsAndOneRenderingPair) {
    const std::vector<std::string> result = {"PIC.BLD", "PIC.PLT"};
    const std::vector<std::string> pair = {"MVGASCRN.RAW", "MVGASCRN.PLT"};
    const auto run = [](const fs::path& dir) {
        return [dir] { RunScenario(dir, {.Keys = RenderKeys("PIC", 'C')}); };
    };
    Files before, after;
    long changes = 0;
    {
        TempDir here;
        PrepareCapture(here);
        before = Contents(here.Path());
        changes = ChangesOf(run(here.Path()));
        after = Contents(here.Path());
    }
    ASSERT_EQ(Only(after, result).size(), 2u);
    ASSERT_NE(Only(after, pair), Only(before, pair));
    ASSERT_GT(changes, 10);

    int resultMissing = 0, pictureAlone = 0, resultWhole = 0;
    int earlierPair = 0, rasterAlone = 0, newPair = 0;
    for (long stop = 1; stop <= changes + 1; ++stop) {
        SCOPED_TRACE("stopped before change " + std::to_string(stop));
        TempDir here;
        PrepareCapture(here);
        EXPECT_EQ(StoppedBefore(stop, run(here.Path())), stop <= changes);
        const Files now = Contents(here.Path());
        // Everything that was there stays as it was, but for the pair being replaced.
        for (const auto& [name, bytes] : before) {
            if (name.rfind("MVGASCRN.", 0) != 0) {
                EXPECT_EQ(now.at(name), bytes) << name;
            }
        }
        // The result: none, or whole; between its two names being given, the picture alone.
        const Files picture = Only(now, result);
        if (picture.empty()) {
            ++resultMissing;
        } else if (picture == Only(after, result)) {
            ++resultWhole;
        } else {
            EXPECT_EQ(picture, Only(after, {"PIC.BLD"}));
            ++pictureAlone;
        }
        // The pair: the earlier one, the new one, or for a moment a raster without a palette.
        const Files rendering = Only(now, pair);
        if (rendering == Only(before, pair)) {
            ++earlierPair;
        } else if (rendering == Only(after, pair)) {
            ++newPair;
        } else {
            ASSERT_EQ(rendering.size(), 1u) << "a torn pair";
            const auto& raster = rendering.at("MVGASCRN.RAW");
            EXPECT_TRUE(raster == before.at("MVGASCRN.RAW") || raster == after.at("MVGASCRN.RAW"));
            ++rasterAlone;
        }
    }
    EXPECT_GT(resultMissing, 0);
    EXPECT_EQ(pictureAlone, 1);  // the stop between the two renames of the result
    EXPECT_GT(earlierPair, 0);
    EXPECT_EQ(rasterAlone, 2);  // after the earlier palette goes, before the new one is named
    EXPECT_GE(newPair, 1);
    RecordProperty("stops", static_cast<int>(changes + 1));
    RecordProperty("resultMissing", resultMissing);
    RecordProperty("pictureAlone", pictureAlone);
    RecordProperty("resultWhole", resultWhole);
    RecordProperty("earlierPair", earlierPair);
    RecordProperty("rasterAlone", rasterAlone);
    RecordProperty("newPair", newPair);
}

// ---- The quit deleting the work files ----

TEST(KilledQuit, NeverLeavesAPartOfTheSetOffered) {
    const auto prepare = [](const TempDir& here) {
        WriteEgaPlt(here.Path());
        WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(40, 30, 8, false, 2)));
        RunScenario(here.Path(), {.Keys = " G{Enter}"});
    };
    const auto quit = [](const fs::path& dir) {
        return [dir] { RunScenario(dir, {.Keys = " Qy"}); };
    };
    Reuse whole;
    long changes = 0;
    {
        TempDir here;
        prepare(here);
        whole = TryReuse(here.Path());
        changes = ChangesOf(quit(here.Path()));
        EXPECT_FALSE(TryReuse(here.Path()).Offered);
    }
    ASSERT_TRUE(whole.Offered);
    int offered = 0, none = 0;
    for (long stop = 1; stop <= changes + 1; ++stop) {
        SCOPED_TRACE("stopped before change " + std::to_string(stop));
        TempDir here;
        prepare(here);
        EXPECT_EQ(StoppedBefore(stop, quit(here.Path())), stop <= changes);
        const Reuse reuse = TryReuse(here.Path());
        if (reuse.Offered) {
            EXPECT_EQ(reuse.Set, whole.Set);
            ++offered;
        } else {
            ++none;
        }
    }
    // Whole until TEMP.IMG goes, the first file deleted; after it, never offered.
    EXPECT_GT(offered, 0);
    EXPECT_GT(none, 0);
    RecordProperty("stops", static_cast<int>(changes + 1));
}

}  // namespace
