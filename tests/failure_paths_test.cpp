// Failures as a user meets them: a disk that fills, a read-only or missing work disk, an I/O
// error, a file cut short. Each run goes through the real steps of the program with the host
// failing one operation on one file, ends with its message framed on row 14 and exit status 1,
// keeps every file written before the failure as it was written, and leaves nothing that a
// later run would take for a finished file: no result, rendering or TEMP.IMG appears under its
// name unless whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/gif_fixture.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr const char* Full = " Drive/Directory FULL ! ";
constexpr const char* Locked = " Locked File ??? ";
constexpr const char* CheckDisk = "Check Disk.";
constexpr const char* NotFound = " Path or File not found. ";
constexpr const char* CouldNotAccess = " Could not access file !";

// The five work files: TEMP.RAW on the work disk, the others in the current directory.
const char* const WorkFileNames[] = {"TEMP.RAW", "TEMP.PLT", "TEMP.X&Y", "TEMP.IMG", "TEMP.DRV"};

struct InjectedFault {
    host::FaultOp op;
    int nth;
    int err;
    const char* file;  // the operations on this file are counted
};

// Where a file stands after the failed run.
enum class Left {
    Absent,
    Empty,         // created, nothing written
    AsWritten,     // as a run without the failure writes it
    CutShort,      // `bytes` long
    FirstRowsOnly  // `bytes` long, those as a run without the failure writes them
};
struct Kept {
    Left how = Left::Absent;
    std::size_t bytes = 0;
};

void ExpectKept(const fs::path& path, Kept kept, const std::vector<std::uint8_t>& written) {
    const std::string name = path.filename();
    if (kept.how == Left::Absent) {
        EXPECT_FALSE(fs::exists(path)) << name;
        return;
    }
    ASSERT_TRUE(fs::exists(path)) << name;
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    switch (kept.how) {
        case Left::Absent:
            break;
        case Left::Empty:
            EXPECT_EQ(bytes.size(), 0u) << name;
            break;
        case Left::AsWritten:
            EXPECT_EQ(bytes, written) << name;
            break;
        case Left::CutShort:
            EXPECT_EQ(bytes.size(), kept.bytes) << name;
            break;
        case Left::FirstRowsOnly:
            ASSERT_EQ(bytes.size(), kept.bytes) << name;
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.begin())) << name;
            break;
    }
}

// The hidden files a file written whole goes under until it is named: a failure removes them.
std::vector<std::string> HiddenFiles(const fs::path& dir) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name.front() == '.') hidden.push_back(name);
    }
    return hidden;
}

class FailurePaths : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteEgaPlt(here.Path());
        WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(64, 40, 16)));
        // A clean import gives the files as they are when nothing fails.
        const ScenarioRun clean = Run(ImportKeys());
        ASSERT_EQ(clean.ExitStatus, 3);  // at the output name, the import done
        ASSERT_EQ(clean.Session->Source.Format, ui::SourceFormat::WorkImage);
        for (const char* name : WorkFileNames) written[name] = ReadBytes(PathOf(name));
    }

    fs::path PathOf(const std::string& workFile) const {
        return (workFile == "TEMP.RAW" ? work.Path() : here.Path()) / workFile;
    }

    // G; Space opens the path prompts: the path kept, the work disk typed; Enter picks the
    // GIF. The keys run out at the output name.
    std::string ImportKeys() const { return " G {Enter}" + work.Dir() + "{Enter}{Enter}"; }

    ScenarioRun Run(const std::string& keys, std::optional<InjectedFault> fault = std::nullopt) {
        Scenario scenario{.Keys = keys};
        if (fault)
            scenario.BeforeRun = [f = *fault](host::DosFiles& files) {
                files.InjectFault(f.op, f.nth, f.err, f.file);
            };
        return RunScenario(here.Path(), scenario);
    }

    void RemoveWorkFiles() {
        for (const char* name : WorkFileNames) fs::remove(PathOf(name));
    }

    void ExpectFatal(const ScenarioRun& run, const std::string& message) {
        EXPECT_EQ(run.ExitStatus, 1);
        EXPECT_EQ(testing_support::FatalMessage(run.Session->Report), message);
        EXPECT_NE(run.Row(14).find(" " + message + " "), std::string::npos) << run.Row(14);
        EXPECT_GE(run.Beeps(), 1);
        EXPECT_EQ(run.Files->OpenHandleCount(), 0);
    }

    // Key T afterwards: whatever the failure left is not offered as a finished set.
    void ExpectNoReuse() {
        const ScenarioRun reuse = Run(" Ty");
        EXPECT_NE(reuse.ExitStatus, 0);
        EXPECT_EQ(reuse.Screen().find("Selected File: TEMP.RAW"), std::string::npos);
        EXPECT_NE(reuse.Session->Source.Format, ui::SourceFormat::WorkImage);
    }

    TempDir here, work;
    std::map<std::string, std::vector<std::uint8_t>> written;
};

// ---- The GIF import: the work disk, the raster and the small work files ----

struct ImportCase {
    const char* name;
    InjectedFault fault;
    const char* message;
    std::map<std::string, Kept> left;  // work files not named are absent
};

void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportFailures : public FailurePaths, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportFailures, EndWithTheirMessageAndKeepWhatWasWritten) {
    const ImportCase& c = GetParam();
    RemoveWorkFiles();
    const ScenarioRun run = Run(ImportKeys(), c.fault);
    ExpectFatal(run, c.message);
    for (const char* name : WorkFileNames) {
        const auto it = c.left.find(name);
        ExpectKept(PathOf(name), it == c.left.end() ? Kept{} : it->second, written[name]);
    }
    EXPECT_FALSE(fs::exists(work.Path() / "ruready.now"));
    EXPECT_FALSE(fs::exists(here.Path() / "ruready.now"));
    EXPECT_EQ(HiddenFiles(here.Path()), std::vector<std::string>{});
    ExpectNoReuse();
}

using host::FaultOp;

INSTANTIATE_TEST_SUITE_P(
    Table, ImportFailures,
    ::testing::Values(
        // The work disk at its probes: the line before the picker (the current directory), the
        // line after the work disk was typed, and the space check of the import.
        ImportCase{"ReadOnlyCurrentDirectoryAtTheFirstProbe",
                   {FaultOp::Create, 1, EROFS, "ruready.now"},
                   Locked,
                   {}},
        ImportCase{"WriteProtectedWorkDiskAtTheLine",
                   {FaultOp::Create, 2, EACCES, "ruready.now"},
                   Locked,
                   {}},
        ImportCase{"WorkDiskGoneBeforeTheImport",
                   {FaultOp::Create, 3, ENOENT, "ruready.now"},
                   NotFound,
                   {}},
        ImportCase{"WorkDiskFullAtTheProbe", {FaultOp::Write, 3, ENOSPC, "ruready.now"}, Full, {}},
        ImportCase{
            "WorkDiskFailingAtTheProbe", {FaultOp::Write, 2, EIO, "ruready.now"}, CheckDisk, {}},
        ImportCase{"GifUnreadable", {FaultOp::Open, 1, EIO, "cat.gif"}, CheckDisk, {}},
        // TEMP.RAW: while it is pre-sized (nine rows of 64 bytes made it), and at the first
        // decoded row (pre-sized in full, nothing decoded).
        ImportCase{"DiskFullWhilePreSizingTheRaster",
                   {FaultOp::Write, 10, ENOSPC, "TEMP.RAW"},
                   Full,
                   {{"TEMP.RAW", {Left::CutShort, 9 * 64}}}},
        ImportCase{"DiskFullWhileDecoding",
                   {FaultOp::Write, 41, ENOSPC, "TEMP.RAW"},
                   Full,
                   {{"TEMP.RAW", {Left::CutShort, 40 * 64}}}},
        // The small work files, in the order they are written: TEMP.IMG, the sizes key T
        // starts from, last and whole or not at all.
        ImportCase{"DiskFullWritingTempPlt",
                   {FaultOp::Write, 1, ENOSPC, "TEMP.PLT"},
                   Full,
                   {{"TEMP.RAW", {Left::AsWritten}}, {"TEMP.PLT", {Left::Empty}}}},
        ImportCase{"DiskFullWritingTempXy",
                   {FaultOp::Write, 1, ENOSPC, "TEMP.X&Y"},
                   Full,
                   {{"TEMP.RAW", {Left::AsWritten}},
                    {"TEMP.PLT", {Left::AsWritten}},
                    {"TEMP.X&Y", {Left::Empty}}}},
        ImportCase{"DiskFullWritingTempDrv",
                   {FaultOp::Write, 1, ENOSPC, "TEMP.DRV"},
                   Full,
                   {{"TEMP.RAW", {Left::AsWritten}},
                    {"TEMP.PLT", {Left::AsWritten}},
                    {"TEMP.X&Y", {Left::AsWritten}},
                    {"TEMP.DRV", {Left::Empty}}}},
        ImportCase{"DiskFullWritingTempImg",
                   {FaultOp::Write, 1, ENOSPC, "TEMP.IMG"},
                   Full,
                   {{"TEMP.RAW", {Left::AsWritten}},
                    {"TEMP.PLT", {Left::AsWritten}},
                    {"TEMP.X&Y", {Left::AsWritten}},
                    {"TEMP.DRV", {Left::AsWritten}}}},
        ImportCase{"TempImgCannotBeCreated",
                   {FaultOp::Create, 1, EROFS, "TEMP.IMG"},
                   Locked,
                   {{"TEMP.RAW", {Left::AsWritten}},
                    {"TEMP.PLT", {Left::AsWritten}},
                    {"TEMP.X&Y", {Left::AsWritten}},
                    {"TEMP.DRV", {Left::AsWritten}}}},
        ImportCase{"TempImgCannotBeNamed",
                   {FaultOp::PutInPlace, 1, EIO, "TEMP.IMG"},
                   CheckDisk,
                   {{"TEMP.RAW", {Left::AsWritten}},
                    {"TEMP.PLT", {Left::AsWritten}},
                    {"TEMP.X&Y", {Left::AsWritten}},
                    {"TEMP.DRV", {Left::AsWritten}}}}),
    [](const ::testing::TestParamInfo<ImportCase>& param) {
        return std::string(param.param.name);
    });

// An import that fails once TEMP.RAW is made anew must not leave the earlier import's set
// describing a raster that is no longer there.
TEST_F(FailurePaths, FailedImportWithdrawsTheEarlierSet) {
    WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(80, 50, 16, false, 5)));
    const ScenarioRun run =
        Run(ImportKeys(), InjectedFault{FaultOp::Write, 10, ENOSPC, "TEMP.RAW"});
    ExpectFatal(run, Full);
    EXPECT_EQ(fs::file_size(work.Path() / "TEMP.RAW"), 9u * 80u);
    ExpectNoReuse();
}

// ---- The quit deleting the work files ----

struct QuitCase {
    const char* name;
    const char* undeletable;  // the work file whose delete fails
    int err;
    const char* message;
    const char* reason;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitFailures : public FailurePaths, public ::testing::WithParamInterface<QuitCase> {};

// Every work file that can go goes, TEMP.IMG first; the one that cannot is named with the
// host's reason, and the set left is never offered.
TEST_P(QuitFailures, DeleteWhatCanGoAndNameWhatCannot) {
    const QuitCase& c = GetParam();
    const ScenarioRun run = Run(" Qy", InjectedFault{FaultOp::Delete, 1, c.err, c.undeletable});
    ExpectFatal(run, c.message);
    ASSERT_TRUE(run.Session->Report.Fatal.has_value());
    const std::string said = run.Session->Report.Fatal->Detail;
    EXPECT_NE(said.find(std::string(c.undeletable) + ": " + c.reason), std::string::npos) << said;
    EXPECT_EQ(PathOf(c.undeletable).parent_path().string() + "/",
              said.substr(0, said.find(c.undeletable)));
    for (const char* name : WorkFileNames)
        EXPECT_EQ(fs::exists(PathOf(name)), std::string(name) == c.undeletable) << name;
    ExpectNoReuse();
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuitFailures,
    ::testing::Values(
        QuitCase{"RasterOnAReadOnlyWorkDisk", "TEMP.RAW", EROFS, Locked, "Read-only file system"},
        QuitCase{"RasterBusy", "TEMP.RAW", EBUSY, " Path or File not found. ",
                 "Device or resource busy"},
        QuitCase{"SizesLocked", "TEMP.IMG", EACCES, Locked, "Permission denied"},
        QuitCase{"PaletteOnAFailingDisk", "TEMP.PLT", EIO, CheckDisk, "Input/output error"}),
    [](const ::testing::TestParamInfo<QuitCase>& param) { return std::string(param.param.name); });

// ---- Key T: the work files read back ----

struct ReuseCase {
    const char* name;
    std::function<void(const fs::path& here)> damage;
    std::optional<InjectedFault> fault;
    const char* message;
};

void PrintTo(const ReuseCase& c, std::ostream* os) {
    *os << c.name;
}

class ReuseFailures : public FailurePaths, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(ReuseFailures, EndWithTheirMessageAndChangeNothing) {
    const ReuseCase& c = GetParam();
    if (c.damage) c.damage(here.Path());
    std::map<std::string, std::vector<std::uint8_t>> before;
    for (const char* name : WorkFileNames) before[name] = ReadBytes(PathOf(name));
    const ScenarioRun run = Run(" Ty", c.fault);
    ExpectFatal(run, c.message);
    for (const char* name : WorkFileNames) EXPECT_EQ(ReadBytes(PathOf(name)), before[name]) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReuseFailures,
    ::testing::Values(
        // A palette whose data ends before the length in its header: the colours of an
        // earlier picture would stand in for the rest.
        ReuseCase{"TempPltCutShort",
                  [](const fs::path& dir) {
                      std::vector<std::uint8_t> plt = ReadBytes(dir / "TEMP.PLT");
                      plt.resize(7 + 3 * 16);
                      WriteBytes(dir / "TEMP.PLT", plt);
                  },
                  std::nullopt, CouldNotAccess},
        ReuseCase{"TempPltHeaderOnly",
                  [](const fs::path& dir) {
                      std::vector<std::uint8_t> plt = ReadBytes(dir / "TEMP.PLT");
                      plt.resize(7);
                      WriteBytes(dir / "TEMP.PLT", plt);
                  },
                  std::nullopt, CouldNotAccess},
        ReuseCase{"TempPltEmpty", [](const fs::path& dir) { WriteBytes(dir / "TEMP.PLT", {}); },
                  std::nullopt, " Incorrect file format ! "},
        ReuseCase{"TempImgUnreadable", nullptr, InjectedFault{FaultOp::Open, 1, EIO, "TEMP.IMG"},
                  CheckDisk},
        ReuseCase{"TempPltUnreadable", nullptr,
                  InjectedFault{FaultOp::Open, 1, ENOMEDIUM, "TEMP.PLT"}, CheckDisk},
        ReuseCase{"TempDrvLocked", nullptr, InjectedFault{FaultOp::Open, 1, EACCES, "TEMP.DRV"},
                  Locked}),
    [](const ::testing::TestParamInfo<ReuseCase>& param) { return std::string(param.param.name); });

// ---- A capture: its palette, the generation run and the result files ----

// A small picture of stripes and noise, as a capture tool writes it byte by byte.
std::vector<std::uint8_t> CaptureRaster(int height) {
    std::vector<std::uint8_t> raster(static_cast<std::size_t>(640) * height);
    unsigned state = 5;
    for (std::size_t i = 0; i < raster.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const std::size_t x = i % 640, y = i / 640;
        raster[i] =
            static_cast<std::uint8_t>(y % 64 < 32 ? (x / 20 + y / 10) % 16 : (state >> 24) % 16);
    }
    return raster;
}

const char* const ResultNames[] = {"PIC.BLD", "PIC.PLT", "MVGASCRN.RAW", "MVGASCRN.PLT"};

class CaptureRun : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteEgaPlt(here.Path());
        WriteBytes(here.Path() / "EGA350SC.001", CaptureRaster(350));
        WriteBytes(here.Path() / "EGAPAL16.001",
                   {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0});
        const ScenarioRun clean = Run();
        ASSERT_EQ(clean.ExitStatus, 3);  // at the quit question
        for (const char* name : ResultNames) {
            written[name] = ReadBytes(here.Path() / name);
            fs::remove(here.Path() / name);
        }
    }

    // E; Enter picks the capture; an output name; the parameters; Esc ends the preview, Esc
    // leaves the palette editor; Y at the end prompt, held back past the polls of the passes;
    // A renders 320 x 400. The keys run out at the quit question.
    ScenarioRun Run(std::optional<InjectedFault> fault = std::nullopt) {
        Scenario scenario{.Keys = " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{await}YA"};
        if (fault)
            scenario.BeforeRun = [f = *fault](host::DosFiles& files) {
                files.InjectFault(f.op, f.nth, f.err, f.file);
            };
        return RunScenario(here.Path(), scenario);
    }

    TempDir here;
    std::map<std::string, std::vector<std::uint8_t>> written;
};

struct CaptureCase {
    const char* name;
    InjectedFault fault;
    const char* message;
    std::map<std::string, Kept> left;  // result files not named are absent
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptureFailures : public CaptureRun, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureFailures, EndWithTheirMessageAndKeepWhatWasWritten) {
    const CaptureCase& c = GetParam();
    const ScenarioRun run = Run(c.fault);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Machine->Mode(), host::VideoMode::Text);
    EXPECT_EQ(testing_support::FatalMessage(run.Session->Report), c.message);
    EXPECT_NE(run.Row(14).find(std::string(" ") + c.message + " "), std::string::npos)
        << run.Row(14);
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);
    for (const char* name : ResultNames) {
        const auto it = c.left.find(name);
        ExpectKept(here.Path() / name, it == c.left.end() ? Kept{} : it->second, written[name]);
    }
    EXPECT_EQ(HiddenFiles(here.Path()), std::vector<std::string>{});
    // The source is never written to.
    EXPECT_EQ(ReadBytes(here.Path() / "EGA350SC.001"), CaptureRaster(350));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureFailures,
    ::testing::Values(
        // The palette file was there when the capture was picked and is gone when it is read.
        CaptureCase{"PaletteFileVanishedAfterSelection",
                    {FaultOp::Open, 1, ENOENT, "EGAPAL16.001"},
                    NotFound,
                    {}},
        CaptureCase{
            "PaletteFileUnreadable", {FaultOp::Open, 1, EIO, "EGAPAL16.001"}, CheckDisk, {}},
        CaptureCase{
            "EgaPltVanishedAfterStartUp", {FaultOp::Open, 1, ENOENT, "EGA.PLT"}, NotFound, {}},
        // The preview opens the capture first; the passes open it again.
        CaptureCase{"CaptureVanishedBeforeThePasses",
                    {FaultOp::Open, 2, ENOENT, "EGA350SC.001"},
                    NotFound,
                    {}},
        // The picture and its palette are named only when both are whole: a failure on the
        // way leaves neither.
        CaptureCase{"DiskFullWritingThePicture", {FaultOp::Write, 1, ENOSPC, "PIC.BLD"}, Full, {}},
        CaptureCase{"PictureFileLocked", {FaultOp::Create, 1, EACCES, "PIC.BLD"}, Locked, {}},
        CaptureCase{"DiskFullWritingThePalette", {FaultOp::Write, 1, ENOSPC, "PIC.PLT"}, Full, {}},
        CaptureCase{
            "DiskFailingWritingThePalette", {FaultOp::Write, 1, EIO, "PIC.PLT"}, CheckDisk, {}},
        CaptureCase{
            "PaletteCannotBeNamed", {FaultOp::PutInPlace, 1, EIO, "PIC.PLT"}, CheckDisk, {}},
        // The secondary rendering: its space probe, its raster row by row, its palette; the
        // pair is named only when whole.
        CaptureCase{"WorkDiskReadOnlyAtTheSecondaryProbe",
                    {FaultOp::Create, 1, EROFS, "ruready.now"},
                    Locked,
                    {{"PIC.BLD", {Left::AsWritten}}, {"PIC.PLT", {Left::AsWritten}}}},
        CaptureCase{"DiskFullWritingTheSecondaryRaster",
                    {FaultOp::Write, 100, ENOSPC, "MVGASCRN.RAW"},
                    Full,
                    {{"PIC.BLD", {Left::AsWritten}}, {"PIC.PLT", {Left::AsWritten}}}},
        CaptureCase{"DiskFullWritingTheSecondaryPalette",
                    {FaultOp::Write, 1, ENOSPC, "MVGASCRN.PLT"},
                    Full,
                    {{"PIC.BLD", {Left::AsWritten}}, {"PIC.PLT", {Left::AsWritten}}}},
        CaptureCase{"SecondaryPaletteCannotBeNamed",
                    {FaultOp::PutInPlace, 1, EACCES, "MVGASCRN.PLT"},
                    Locked,
                    {{"PIC.BLD", {Left::AsWritten}},
                     {"PIC.PLT", {Left::AsWritten}},
                     {"MVGASCRN.RAW", {Left::AsWritten}}}}),
    [](const ::testing::TestParamInfo<CaptureCase>& param) {
        return std::string(param.param.name);
    });

// ---- Names typed by the user that this host cannot stand for ----

struct TypedNameCase {
    const char* name;
    const char* keys;
    const char* message;
};

void PrintTo(const TypedNameCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedNames : public ::testing::TestWithParam<TypedNameCase> {};

// A drive letter means nothing here and a directory may not exist: the first file operation on
// the name ends the run with its message, and nothing is written under any name.
TEST_P(TypedNames, EndAtTheFirstUseOfTheName) {
    const TypedNameCase& c = GetParam();
    TempDir here;
    WriteEgaPlt(here.Path());
    WriteBytes(here.Path() / "EGA350SC.001", CaptureRaster(350));
    WriteBytes(here.Path() / "EGAPAL16.001", std::vector<std::uint8_t>(17, 7));
    WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(16, 8, 4)));
    const ScenarioRun run =
        RunScenario(here.Path(), {.Adapter = host::Adapter::Colour, .Keys = c.keys});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(testing_support::FatalMessage(run.Session->Report), c.message);
    EXPECT_NE(run.Row(14).find(std::string(" ") + c.message + " "), std::string::npos)
        << run.Row(14);
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(here.Path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"EGA.PLT", "EGA350SC.001", "EGAPAL16.001", "cat.gif"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedNames,
    ::testing::Values(TypedNameCase{"WorkDiskWithADriveLetter", " G {Enter}D:\\{Enter}",
                                    " Bad Pathname or Filename ! "},
                      TypedNameCase{"WorkDiskThatIsAFile", " G {Enter}cat.gif{Enter}",
                                    " Path or File not found. "}),
    [](const ::testing::TestParamInfo<TypedNameCase>& param) {
        return std::string(param.param.name);
    });

// An output name the disk cannot take is refused at its prompt, with its reason, before the
// run rather than at the save after it: the keys meant for the run go to the prompt again, and
// nothing is written under any name.
TEST(TypedOutputNames, TheDiskCannotTakeAreRefusedAtTheirPrompt) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:PIC", "Name refused: C:PIC starts with a drive, which means nothing on this host."},
        {"NODIR\\PIC", "Name refused: the folder NODIR/ does not exist."},
    };
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        TempDir here;
        WriteEgaPlt(here.Path());
        WriteBytes(here.Path() / "EGA350SC.001", CaptureRaster(350));
        WriteBytes(here.Path() / "EGAPAL16.001", std::vector<std::uint8_t>(17, 7));
        const ScenarioRun run =
            RunScenario(here.Path(), {.Adapter = host::Adapter::Colour,
                                      .Keys = std::string(" E{Enter}") + typed + "{Enter}"});
        EXPECT_EQ(run.ExitStatus, 3);
        EXPECT_EQ(run.Beeps(), 1);
        EXPECT_NE(run.Row(19).find(shown), std::string::npos) << run.Row(19);
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(here.Path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"EGA.PLT", "EGA350SC.001", "EGAPAL16.001"}));
    }
}

// ---- A key script that runs out ----

struct WaitCase {
    const char* name;
    const char* keys;
    int row;             // where the screen shows the step that waits
    const char* marker;  // and what it shows there
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class ScriptRunsOut : public ::testing::TestWithParam<WaitCase> {};

// A headless run whose keys are used up while the program waits ends with status 3 at once,
// wherever it waits; files stay as they are.
TEST_P(ScriptRunsOut, EndsTheRunWhereItWaits) {
    const WaitCase& c = GetParam();
    TempDir here;
    WriteEgaPlt(here.Path());
    WriteBytes(here.Path() / "EGA350SC.001", std::vector<std::uint8_t>(640 * 350, 1));
    WriteBytes(here.Path() / "EGAPAL16.001", std::vector<std::uint8_t>(17, 7));
    WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(16, 8, 4)));
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = c.keys});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_NE(run.Row(c.row).find(c.marker), std::string::npos) << run.Screen();
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);
    EXPECT_TRUE(fs::exists(here.Path() / "EGAPAL16.001"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptRunsOut,
    ::testing::Values(WaitCase{"StartUp", "", 23, "Press any key."},
                      WaitCase{"MainMenu", " ", 9, "Select Input File Type"},
                      WaitCase{"CapturePicker", " E", 22, "<Return> to accept."},
                      WaitCase{"GifPicker", " G", 22, "<Return> to accept."},
                      WaitCase{"PathPrompt", " G ", 8, "PATH ->"},
                      WaitCase{"WorkDiskPrompt", " G {Enter}", 24, "VDISK->"},
                      WaitCase{"OutputName", " E{Enter}", 16, "FILEname:"},
                      WaitCase{"Parameters", " E{Enter}PIC{Enter}", 14, "Match Cutoff"},
                      // The preview polls once a row and finds nothing; the editor then waits.
                      WaitCase{"PreviewThenPaletteEditor", " E{Enter}PIC{Enter}40{Enter}A{Enter}Y",
                               29, "[SPC] Color"},
                      // The passes poll once a row; the end prompt waits over the picture.
                      WaitCase{"EndPrompt", " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}", 1,
                               "Save and Exit [Y/n]"},
                      WaitCase{"AbortPrompt",
                               " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{idle 50}{Esc}", 1,
                               "Abort [Y/n]"},
                      WaitCase{"SecondaryMenu",
                               " E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}{Esc}{await}Y", 10,
                               "Secondary MVGA/SVGA Processing Options"},
                      WaitCase{"QuitQuestion", " Q", 14, "Delete TEMP files ? [Y/n]"}),
    [](const ::testing::TestParamInfo<WaitCase>& param) { return std::string(param.param.name); });

}  // namespace
