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
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (Upper(entry.path().filename().string()) == "RUREADY.NOW") return true;
    }
    return false;
}

// A session of its own for the operations called directly, working on a given work disk.
struct Bench {
    host::HeadlessBackend backend;
    host::Machine machine{backend};
    host::DosFiles files;
    ui::Session session{machine, files};
    explicit Bench(const std::string& workDisk) {
        machine.SetPacing(false);
        session.WorkDisk.Path = workDisk;
    }
};

TEST(WorkDisk, MeasureLeavesNoProbeAndReadsTheFreeSpace) {
    TempDir disk;
    Bench bench(disk.Dir());
    bench.files.SetFreeSpaceOverride(362496);
    ui::MeasureWorkDiskSpace(bench.session.Files, bench.session.WorkDisk);
    EXPECT_EQ(bench.session.WorkDisk.FreeBytes, 362496.0f);
    EXPECT_FALSE(ProbeLeft(disk.Path()));
    EXPECT_EQ(bench.files.OpenHandleCount(), 0);

    // Without the override, the file system's own figure.
    bench.files.SetFreeSpaceOverride(std::nullopt);
    ui::MeasureWorkDiskSpace(bench.session.Files, bench.session.WorkDisk);
    EXPECT_GT(bench.session.WorkDisk.FreeBytes, 0.0f);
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
    for (const auto& c : cases) {
        TempDir disk;
        Bench bench(disk.Dir());
        bench.files.InjectFault(c.op, 1, c.err);
        try {
            ui::MeasureWorkDiskSpace(bench.session.Files, bench.session.WorkDisk);
            ADD_FAILURE() << "no error for errno " << c.err;
        } catch (const host::FileError& e) {
            EXPECT_EQ(e.Number(), c.number);
        }
        EXPECT_FALSE(ProbeLeft(disk.Path())) << c.err;
        EXPECT_EQ(bench.files.OpenHandleCount(), 0);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.required);
        TempDir disk;
        Bench bench(disk.Dir());
        bench.files.SetFreeSpaceOverride(c.free);
        bench.session.WorkDisk.RequiredBytes = c.required;
        bool failed = false;
        try {
            ui::CheckWorkDiskSpace(bench.session.Files, bench.session.WorkDisk);
        } catch (const ui::FatalError& e) {
            failed = true;
            EXPECT_EQ(e.Text(), c.text);
        }
        EXPECT_EQ(failed, !c.passes);
        if (c.passes) {
            // The same requirement on a full disk names itself the same way.
            bench.files.SetFreeSpaceOverride(0);
            try {
                ui::CheckWorkDiskSpace(bench.session.Files, bench.session.WorkDisk);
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
    bench.files.SetFreeSpaceOverride(1000);
    bench.session.WorkDisk.RequiredBytes = 436768;
    int status = -1;
    try {
        ui::CheckWorkDiskSpace(bench.session.Files, bench.session.WorkDisk);
    } catch (const ui::FatalError& e) {
        status = ui::StatusCode(ui::ShowFatalMessage(bench.session.Machine, bench.session.Files,
                                                     bench.session.Report, e.Text()));
    }
    EXPECT_EQ(status, 1);
    const std::string text = "  436768 free disk req'd. ";
    const int first = 40 - static_cast<int>(text.size()) / 2;
    EXPECT_EQ(Cells(bench.machine, 14, first, static_cast<int>(text.size())), text);
    EXPECT_EQ(bench.machine.BeepCount(), 1);
}

TEST(WorkDisk, MissingWorkDiskEndsThroughTheFileErrorTrap) {
    TempDir dir;
    WriteEgaPlt(dir.Path());
    const std::string missing = dir.Dir() + "no/such/disk";
    // G, Space, keep the source directory, name a work disk that does not exist.
    auto run = RunScenario(dir.Path(), {.keys = " G {Enter}" + missing + "{Enter}"});
    EXPECT_EQ(run.exitStatus, 1);
    const std::string text = "  Path or File not found.  ";
    EXPECT_EQ(Cells(*run.machine, 14, 40 - static_cast<int>(text.size()) / 2,
                    static_cast<int>(text.size())),
              text);
    EXPECT_EQ(run.session->WorkDisk.Path, missing + "/");
    // The line names the work disk that failed.
    EXPECT_EQ(Cells(*run.machine, 24, 1, 6), "VDISK>");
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
        auto run = RunScenario(dir.Path(), {.keys = " G", .beforeRun = [&](host::DosFiles& f) {
                                                f.SetFreeSpaceOverride(c.free);
                                            }});
        EXPECT_EQ(run.exitStatus, 3);
        const host::Machine& m = *run.machine;
        const std::string disk = "VDISK>" + Upper(fs::canonical(dir.Path()).string() + "/");
        EXPECT_EQ(Cells(m, 24, 1, static_cast<int>(disk.size())), disk);
        EXPECT_EQ(m.CellAt(24, 1).attr, 14);
        const std::string label = std::string("Free Disk Space:") + c.number;
        EXPECT_EQ(Cells(m, 24, c.labelCol, static_cast<int>(label.size())), label);
        EXPECT_EQ(c.labelCol + static_cast<int>(label.size()) - 1, 77);
        EXPECT_EQ(m.CellAt(24, c.labelCol).attr, 14);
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
                               {.keys = std::string(" G {Enter}") + c.typed + "{Enter}",
                                .beforeRun = [](host::DosFiles& f) { f.SetFreeSpaceOverride(5); }});
        EXPECT_EQ(run.exitStatus, 3);
        const std::string start = fs::canonical(dir.Path()).string() + "/";
        const std::string expected = *c.expected ? std::string(c.expected) : start;
        EXPECT_EQ(run.session->WorkDisk.Path, expected);
        EXPECT_EQ(run.session->Source.Dir, start);
        EXPECT_EQ(run.Beeps(), 0);
        // The GIF picker is back with the line of the new work disk.
        EXPECT_EQ(Cells(*run.machine, 24, 1, 6 + static_cast<int>(expected.size())),
                  "VDISK>" + Upper(expected));
        EXPECT_EQ(Cells(*run.machine, 24, 53, 25), "Free Disk Space:        5");
        EXPECT_FALSE(ProbeLeft(dir.Path()));
        EXPECT_FALSE(ProbeLeft(dir.Path() / "work" / "inner"));
    }
}

}  // namespace
