/*
 * Checks measuring and checking the work disk's free space, through ui::MeasureWorkDiskSpace and
 * ui::CheckWorkDiskSpace on a Bench session, and the work-disk prompt and status line through full
 * scripted runs. Measuring can fail while creating or writing a file, so every test checks that no
 * file named ruready.now in any case is left behind and, where it matters, that no handle stays
 * open. CheckWorkDiskSpace raises ui::FatalError with a condition and a text when free space is
 * short, and ShowFatalMessage turns that into the framed message, a beep and an exit status. The
 * scenario runs feed keys to the program in a temporary directory that WriteEgaPlt prepares.
 */
#include "ui/work_disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/scenario.h"
#include "ui/error_trap.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunScenario;
using testing_support::ScenarioRun;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteEgaPlt;

using testing_support::Cells;
using testing_support::Upper;

// True when dir holds a file called ruready.now in any case.
bool ProbeLeft(const fs::path& dir) {
    // directory_iterator lists only dir itself, so each subdirectory needs its own call; names are
    // compared in upper case.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (Upper(entry.path().filename().string()) == "RUREADY.NOW") return true;
    }
    return false;
}

// A session of its own for the operations called directly, working on a given work disk.
struct Bench {
    // The members are built in order, each from the one before it.
    host::HeadlessBackend Backend;
    host::Machine Machine{Backend};
    host::DosFiles Files;
    ui::Session Session{Machine, Files};
    explicit Bench(const std::string& workDisk) {
        // Pacing is off so the fatal message draws without pacing.
        Machine.SetPacing(false);
        Session.WorkDisk.Path = workDisk;
    }
};

TEST(WorkDisk, MeasureLeavesNoProbeAndReadsTheFreeSpace) {
    TempDir disk;
    Bench bench(disk.Dir());
    bench.Files.SetFreeSpaceOverride(362496);
    ui::MeasureWorkDiskSpace(bench.Session.Files, bench.Session.WorkDisk);
    // 362496 is read back exactly because a float holds every integer up to 2^24.
    EXPECT_EQ(bench.Session.WorkDisk.FreeBytes, 362496.0f);
    EXPECT_FALSE(ProbeLeft(disk.Path()));
    EXPECT_EQ(bench.Files.OpenHandleCount(), 0);

    // Without the override, the file system's own figure.
    bench.Files.SetFreeSpaceOverride(std::nullopt);
    ui::MeasureWorkDiskSpace(bench.Session.Files, bench.Session.WorkDisk);
    // Without the override any positive figure passes, since the real free space is unknown.
    EXPECT_GT(bench.Session.WorkDisk.FreeBytes, 0.0f);
    EXPECT_FALSE(ProbeLeft(disk.Path()));
}

TEST(WorkDisk, FailedProbeRaisesAndStillRemovesTheProbe) {
    struct Case {
        host::FaultOp op;
        int err;
        int number;
    } cases[] = {
        {host::FaultOp::Write, ENOSPC, host::error::DiskFull},
        {host::FaultOp::Create, EROFS, host::error::PermissionDenied},
        {host::FaultOp::Create, EIO, host::error::DeviceIo},
    };
    // Each errno becomes its own error number: ENOSPC on a write gives DiskFull, and EROFS and EIO
    // on a create give PermissionDenied and DeviceIo; in each case the probe is gone and no handle
    // is left open.
    for (const auto& c : cases) {
        TempDir disk;
        Bench bench(disk.Dir());
        bench.Files.InjectFault(c.op, 1, c.err);
        try {
            ui::MeasureWorkDiskSpace(bench.Session.Files, bench.Session.WorkDisk);
            ADD_FAILURE() << "no error for errno " << c.err;
        } catch (const host::FileError& e) {
            EXPECT_EQ(e.Number(), c.number);
        }
        EXPECT_FALSE(ProbeLeft(disk.Path())) << c.err;
        EXPECT_EQ(bench.Files.OpenHandleCount(), 0);
    }
}

TEST(WorkDisk, CheckComparesAndSetsTheShortageText) {
    struct Case {
        float required;
        std::uint64_t free;
        bool passes;
        const char* text;
    } cases[] = {
        {436768, 436768, true, " 436768 free disk req'd."},  // equal passes
        {436768, 436767, false, " 436768 free disk req'd."},
        {436768, 0, false, " 436768 free disk req'd."},
        {67235384, 67235384, true, " 6.723538E+07 free disk req'd."},
        {67235384, 60000000, false, " 6.723538E+07 free disk req'd."},
    };
    // Free space equal to the requirement passes and anything less fails. The text shows the float
    // requirement to seven significant digits, so 436768 appears whole while 67235384 becomes
    // 6.723538E+07, and it does not depend on the free space.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.required);
        TempDir disk;
        Bench bench(disk.Dir());
        bench.Files.SetFreeSpaceOverride(c.free);
        bench.Session.WorkDisk.RequiredBytes = c.required;
        bool failed = false;
        try {
            ui::CheckWorkDiskSpace(bench.Session.Files, bench.Session.WorkDisk);
        } catch (const ui::FatalError& e) {
            failed = true;
            EXPECT_EQ(e.Text(), c.text);
        }
        EXPECT_EQ(failed, !c.passes);
        if (c.passes) {
            // The same requirement on a full disk names itself the same way.
            bench.Files.SetFreeSpaceOverride(0);
            try {
                ui::CheckWorkDiskSpace(bench.Session.Files, bench.Session.WorkDisk);
                ADD_FAILURE() << "a full disk passed";
            } catch (const ui::FatalError& e) {
                EXPECT_EQ(e.Text(), c.text);
            }
        }
        EXPECT_FALSE(ProbeLeft(disk.Path()));
    }
}

TEST(WorkDisk, ShortageEndsWithTheRequiredNumberFramed) {
    TempDir disk;
    Bench bench(disk.Dir());
    bench.Files.SetFreeSpaceOverride(1000);
    bench.Session.WorkDisk.RequiredBytes = 436768;
    int status = -1;
    try {
        ui::CheckWorkDiskSpace(bench.Session.Files, bench.Session.WorkDisk);
    } catch (const ui::FatalError& e) {
        EXPECT_EQ(e.Condition(), ui::Condition::WorkDiskTooSmall);
        const ui::FatalEnd end{e.Condition(), 0, 'G', e.Text()};
        status = ui::StatusCode(ui::ShowFatalMessage(bench.Session.Machine, bench.Session.Files,
                                                     bench.Session.Report, end));
    }
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(bench.Session.Report.Fatal);
    EXPECT_EQ(bench.Session.Report.Fatal->What, ui::Condition::WorkDiskTooSmall);
    // ShowFatalMessage adds a space each side to the text, which already starts with one, making
    // 26 characters centred on row 14 from column 40 - 13 = 27; it beeps once, records the
    // condition in Report.Fatal and gives status 1.
    const std::string text = "  436768 free disk req'd. ";
    const int first = 40 - static_cast<int>(text.size()) / 2;
    EXPECT_EQ(Cells(bench.Machine, 14, first, static_cast<int>(text.size())), text);
    EXPECT_EQ(bench.Machine.BeepCount(), 1);
}

TEST(WorkDisk, MissingWorkDiskEndsThroughTheFileErrorTrap) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    const std::string missing = dir.Dir() + "no/such/disk";
    // G, Space, keep the source directory, name a work disk that does not exist.
    auto run = RunScenario(dir.Path(), {.Keys = " G {Enter}" + missing + "{Enter}"});
    EXPECT_EQ(run.ExitStatus, 1);
    const std::string text = "  Path or File not found.  ";
    EXPECT_EQ(Cells(*run.Machine, 14, 40 - static_cast<int>(text.size()) / 2,
                    static_cast<int>(text.size())),
              text);
    // The typed path is kept with a '/' appended, and the fatal text is the one for a path or file
    // not found.
    EXPECT_EQ(run.Session->WorkDisk.Path, missing + "/");
    // The line names the work disk that failed.
    EXPECT_EQ(Cells(*run.Machine, 24, 1, 6), "VDISK>");
}

TEST(WorkDisk, LineShowsDiskAndFreeSpaceEndingInColumn77) {
    struct Case {
        std::uint64_t free;
        int labelCol;
        const char* number;
    } cases[] = {
        {362496, 53, "   362496"},
        {0, 53, "        0"},
        {999999936, 53, "999999936"},  // the widest that fits, exact in single precision
        // More than 9 digits widen the field leftwards, one blank kept after the label.
        {4294967296ULL, 51, " 4294967296"},
        {68719476736ULL, 50, " 68719476736"},    // 2^36, eleven digits
        {137438953472ULL, 49, " 137438953472"},  // 2^37, exact in single precision
    };
    TempDir dir;
    WriteEgaPlt(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        auto run = RunScenario(dir.Path(), {.Keys = " G", .BeforeRun = [&](host::DosFiles& f) {
                                                f.SetFreeSpaceOverride(c.free);
                                            }});
        EXPECT_EQ(run.ExitStatus, 3);
        const host::Machine& m = *run.Machine;
        // fs::canonical resolves the temporary path, which the line shows upper-cased with a
        // trailing '/'.
        const std::string disk = "VDISK>" + Upper(fs::canonical(dir.Path()).string() + "/");
        EXPECT_EQ(Cells(m, 24, 1, static_cast<int>(disk.size())), disk);
        EXPECT_EQ(m.CellAt(24, 1).Attr, 14);
        const std::string label = std::string("Free Disk Space:") + c.number;
        EXPECT_EQ(Cells(m, 24, c.labelCol, static_cast<int>(label.size())), label);
        // The number is right-aligned in nine columns, so the line ends in column 77: 53 + 16 + 9
        // - 1 = 77. A ten-digit figure keeps one blank before it and moves the label to 51, since
        // 51 + 16 + 11 - 1 = 77.
        EXPECT_EQ(c.labelCol + static_cast<int>(label.size()) - 1, 77);
        EXPECT_EQ(m.CellAt(24, c.labelCol).Attr, 14);
        EXPECT_FALSE(ProbeLeft(dir.Path()));
    }
}

TEST(WorkDisk, PromptKeepsAnEmptyAnswerAndEndsWithTheSeparator) {
    struct Case {
        const char* typed;
        const char* expected;  // relative to the run's directory; "" keeps the start value
    } cases[] = {
        {"", ""},
        {"work", "work/"},
        {"work\\inner", "work/inner/"},
        {"work/inner/", "work/inner/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir dir;
        WriteEgaPlt(dir.Path());
        fs::create_directories(dir.Path() / "work" / "inner");
        // G, Space, keep the source directory, answer the work-disk prompt.
        auto run = RunScenario(dir.Path(),
                               {.Keys = std::string(" G {Enter}") + c.typed + "{Enter}",
                                .BeforeRun = [](host::DosFiles& f) { f.SetFreeSpaceOverride(5); }});
        EXPECT_EQ(run.ExitStatus, 3);
        const std::string start = fs::canonical(dir.Path()).string() + "/";
        const std::string expected = *c.expected ? std::string(c.expected) : start;
        // An empty answer keeps the start value, the canonical run directory with '/'; a relative
        // answer stays relative, backslashes become '/' and only one trailing '/' is kept.
        EXPECT_EQ(run.Session->WorkDisk.Path, expected);
        EXPECT_EQ(run.Session->Source.Dir, start);
        EXPECT_EQ(run.Beeps(), 0);
        // The GIF picker is back with the line of the new work disk.
        EXPECT_EQ(Cells(*run.Machine, 24, 1, 6 + static_cast<int>(expected.size())),
                  "VDISK>" + Upper(expected));
        // With free space set to 5, the figure 5 sits at the right of its nine-column field from
        // column 53.
        EXPECT_EQ(Cells(*run.Machine, 24, 53, 25), "Free Disk Space:        5");
        EXPECT_FALSE(ProbeLeft(dir.Path()));
        // Measuring the new work disk leaves no probe in either directory.
        EXPECT_FALSE(ProbeLeft(dir.Path() / "work" / "inner"));
    }
}

}  // namespace
