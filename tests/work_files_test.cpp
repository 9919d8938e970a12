// The work files: what a GIF import leaves in them, and how key T takes them back.
#include "steps/work_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "steps/gif_reader.h"
#include "support/gif_fixture.h"
#include "support/scenario.h"
#include "ui/error_trap.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Reads the whole file as raw bytes, so CR LF pairs and blanks are compared exactly as written.
std::string Text(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Writes the text byte for byte with no line-end translation, so each test controls the exact line
// ends.
void WriteText(const fs::path& file, std::string_view text) {
    WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Sorted, because directory_iterator gives no fixed order.
std::vector<std::string> DirectoryNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The current directory is `here`, which holds TEMP.PLT, TEMP.X&Y, TEMP.IMG and TEMP.DRV. The work
// disk is `work`, which holds TEMP.RAW.
class WorkFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        machine.SetPacing(false);
        session->Source.Dir = here.Dir();
        // Tests that expect work.Dir() after a reuse first point the work disk elsewhere, so the
        // value they see can only have come from TEMP.DRV.
        session->WorkDisk.Path = work.Dir();
    }

    // A complete set as an import of a 640 x 480 picture would leave it.
    void WriteSet(std::string_view image = " 640 \r\n 480 \r\n") {
        // Values of i % 64 stay within 0 to 63 and vary with position, so a palette loaded with
        // shifted or missing bytes fails the check at the end of the acceptance test.
        std::vector<std::uint8_t> palette(777);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = static_cast<std::uint8_t>(i % 64);
        WriteBytes(here.Path() / "TEMP.PLT", MemoryImage(palette));
        WriteText(here.Path() / "TEMP.X&Y", " 160 \r\n 140 \r\n");
        WriteText(here.Path() / "TEMP.IMG", image);
        WriteText(here.Path() / "TEMP.DRV", work.Dir() + "\r\n");
        // The raster is sized for the whole 640 × 480 screen, which is the length the refusal test
        // shortens.
        WriteBytes(work.Path() / "TEMP.RAW", std::vector<std::uint8_t>(640 * 480, 1));
    }

    steps::Step Reuse(std::string_view keys) {
        // The keys are queued before the step runs, so its prompt reads them from the type-ahead.
        machine.TypeAhead(host::KeyScript::Parse(std::string(keys)));
        return steps::ReuseWorkFiles(session->Machine, session->Files, session->Source,
                                     session->WorkDisk, session->Buffers);
    }

    // The file-error trap's message for what the reuse raised, or "" when it raised nothing.
    std::string ReuseError(std::string_view keys) {
        // Only host::FileError is turned into a message. Any other exception escapes and fails the
        // test.
        try {
            Reuse(keys);
        } catch (const host::FileError& e) {
            return ui::ErrorMessageFor(e.Number());
        }
        return "";
    }

    // Members are built in declaration order: both directories exist before inHere changes into
    // `here`, the machine is built after the backend it takes, and the session comes last from the
    // machine and the file table.
    TempDir here, work;
    ScopedChdir inHere{here.Path()};
    host::HeadlessBackend backend;
    host::Machine machine{backend};
    host::DosFiles files;
    std::unique_ptr<ui::Session> session = std::make_unique<ui::Session>(machine, files);
};

// ---- Writing ----

struct SizeCase {
    // The first pair is the screen size (ImageWidth and ImageHeight), and the second is the
    // image's own rows. xy and img hold the exact text expected in each file.
    int width, height, rowLength, rowCount;
    const char* xy;
    const char* img;
};

class WrittenFiles : public WorkFiles, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WrittenFiles, NumbersAsTheProgramWritesThem) {
    const SizeCase c = GetParam();
    session->Source.ImageWidth = c.width;
    session->Source.ImageHeight = c.height;
    session->Source.RowLength = c.rowLength;
    session->Source.RowCount = c.rowCount;
    steps::WriteWorkFiles(session->Files, session->Source, session->WorkDisk, session->Buffers);
    EXPECT_EQ(Text(here.Path() / "TEMP.X&Y"), c.xy);
    EXPECT_EQ(Text(here.Path() / "TEMP.IMG"), c.img);
}

// Every row's offsets equal half of (width − 320) and half of (height − 200), taken from the
// screen size and not from the rows. For example, (200 − 320) / 2 = −60. A non-negative number is
// written with a leading blank, and a negative one with its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Table, WrittenFiles,
    ::testing::Values(
        SizeCase{640, 480, 640, 480, " 160 \r\n 140 \r\n", " 640 \r\n 480 \r\n"},
        SizeCase{200, 150, 200, 150, "-60 \r\n-25 \r\n", " 200 \r\n 150 \r\n"},
        // Halves go to the even neighbour: 0.5 -> 0, 1.5 -> 2, -0.5 -> 0.
        SizeCase{321, 203, 321, 203, " 0 \r\n 2 \r\n", " 321 \r\n 203 \r\n"},
        SizeCase{323, 199, 323, 199, " 2 \r\n 0 \r\n", " 323 \r\n 199 \r\n"},
        // An image smaller than its screen adds its own size.
        SizeCase{640, 480, 320, 200, " 160 \r\n 140 \r\n", " 640 \r\n 480 \r\n 320 \r\n 200 \r\n"},
        SizeCase{640, 480, 640, 200, " 160 \r\n 140 \r\n", " 640 \r\n 480 \r\n 640 \r\n 200 \r\n"}),
    [](const ::testing::TestParamInfo<SizeCase>& param) {
        // Test names must be unique. The rows part is what keeps apart the three cases with a 640
        // × 480 screen.
        const SizeCase& c = param.param;
        return std::to_string(c.width) + "x" + std::to_string(c.height) + "_rows" +
               std::to_string(c.rowLength) + "x" + std::to_string(c.rowCount);
    });

TEST_F(WorkFiles, PaletteImageAndWorkDiskAndUpperCaseNames) {
    // Values of i % 61 differ from WriteSet's i % 64, so the file's contents can only have come
    // from this buffer.
    for (std::size_t i = 0; i < session->Buffers.PaletteBuffer.size(); ++i)
        session->Buffers.PaletteBuffer[i] = static_cast<std::uint8_t>(i % 61);
    session->Source.ImageWidth = session->Source.RowLength = 64;
    session->Source.ImageHeight = session->Source.RowCount = 48;
    // A work disk other than the fixture's shows that TEMP.DRV records WorkDisk.Path word for
    // word, followed by CR LF.
    session->WorkDisk.Path = "/mnt/ramdisk/";
    steps::WriteWorkFiles(session->Files, session->Source, session->WorkDisk, session->Buffers);

    const std::vector<std::uint8_t> plt = ReadBytes(here.Path() / "TEMP.PLT");
    // The file is 7 header bytes followed by the 777 palette bytes, which the loop checks from
    // offset 7.
    ASSERT_EQ(plt.size(), 784u);
    EXPECT_EQ(std::vector<std::uint8_t>(plt.begin(), plt.begin() + 7),
              (std::vector<std::uint8_t>{0xFD, 0, 0, 0, 0, 0x09, 0x03}));
    for (std::size_t i = 0; i < 777; ++i) {
        // Bytes 765 to 767 come out as 63 whatever the buffer held; every other byte is the
        // buffer's value.
        const std::uint8_t expected = i >= 765 && i <= 767 ? 63 : static_cast<std::uint8_t>(i % 61);
        ASSERT_EQ(plt[7 + i], expected) << i;
    }
    // The 63 is put into the buffer itself, not only into the file.
    EXPECT_EQ(session->Buffers.PaletteBuffer[766], 63);
    EXPECT_EQ(Text(here.Path() / "TEMP.DRV"), "/mnt/ramdisk/\r\n");
    // Exactly these four names appear in the current directory, all in upper case.
    EXPECT_EQ(DirectoryNames(here.Path()),
              (std::vector<std::string>{"TEMP.DRV", "TEMP.IMG", "TEMP.PLT", "TEMP.X&Y"}));
}

TEST_F(WorkFiles, EarlierLowerCaseFilesAreReplacedNotDoubled) {
    // The old contents are longer than the new ones, so the checks below also show that each file
    // is cut to its new length and not just overwritten at the front.
    for (const char* name : {"temp.plt", "temp.x&y", "temp.img", "temp.drv"})
        WriteText(here.Path() / name, "old contents that are longer than the new ones\r\n");
    session->Source.ImageWidth = session->Source.RowLength = 640;
    session->Source.ImageHeight = session->Source.RowCount = 480;
    steps::WriteWorkFiles(session->Files, session->Source, session->WorkDisk, session->Buffers);
    EXPECT_EQ(DirectoryNames(here.Path()),
              (std::vector<std::string>{"temp.drv", "temp.img", "temp.plt", "temp.x&y"}));
    EXPECT_EQ(Text(here.Path() / "temp.img"), " 640 \r\n 480 \r\n");
    EXPECT_EQ(ReadBytes(here.Path() / "temp.plt").size(), 784u);
}

// ---- Reuse ----

TEST_F(WorkFiles, WithoutTempDrvTheReuseBeepsBackToTheMenu) {
    // With no TEMP.DRV the step beeps once and leaves the work disk as it was.
    EXPECT_EQ(Reuse(""), steps::Step::MainMenu);
    EXPECT_EQ(machine.BeepCount(), 1);
    EXPECT_EQ(session->WorkDisk.Path, work.Dir());
}

TEST_F(WorkFiles, AcceptedReuseLoadsPaletteAndSizes) {
    WriteSet();
    // Pointing the work disk elsewhere shows that an accepted reuse takes the work disk from
    // TEMP.DRV.
    session->WorkDisk.Path = "/elsewhere/";
    EXPECT_EQ(Reuse("y"), steps::Step::AskOutputNameForWork);
    EXPECT_EQ(session->WorkDisk.Path, work.Dir());
    EXPECT_EQ(session->Source.ImageWidth, 640);
    EXPECT_EQ(session->Source.ImageHeight, 480);
    EXPECT_EQ(session->Source.RowLength, 640);
    EXPECT_EQ(session->Source.RowCount, 480);
    // Sixteen colours is set by the reuse itself; none of the files written here holds it.
    EXPECT_EQ(session->Source.Colours, 16);
    for (std::size_t i = 0; i < 777; ++i) ASSERT_EQ(session->Buffers.PaletteBuffer[i], i % 64) << i;

    // The question, boxed on row 15 in white.
    const std::string question = " Use TEMP files ? [Y/N] ";
    // The question may sit inside a box, so it is searched for anywhere in row 15. The cell two
    // places in lies within the word "Use".
    const std::size_t at = machine.RowText(15).find(question);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(machine.CellAt(15, static_cast<int>(at) + 2).Attr, 15);
    EXPECT_EQ(machine.BeepCount(), 0);
}

TEST_F(WorkFiles, ImageSizeLinesGiveRowLengthAndRowCount) {
    // The first pair of lines is the screen size, and the second pair is the image's rows.
    WriteSet(" 640 \r\n 480 \r\n 320 \r\n 200 \r\n");
    EXPECT_EQ(Reuse("Y"), steps::Step::AskOutputNameForWork);
    EXPECT_EQ(session->Source.ImageWidth, 640);
    EXPECT_EQ(session->Source.ImageHeight, 480);
    EXPECT_EQ(session->Source.RowLength, 320);
    EXPECT_EQ(session->Source.RowCount, 200);
}

TEST_F(WorkFiles, AnyOtherAnswerGoesBackToTheMenuAndTheNextTAsksAgain) {
    WriteSet();
    session->Source.ImageWidth = 7;
    // Each of these answers leaves the width at 7, which shows nothing was loaded. The set is left
    // untouched, so the final "y" is accepted.
    for (const char* keys : {"n", "{Enter}", "{Esc}", "{F1}"}) {
        EXPECT_EQ(Reuse(keys), steps::Step::MainMenu) << keys;
        EXPECT_EQ(session->Source.ImageWidth, 7);
    }
    EXPECT_EQ(Reuse("y"), steps::Step::AskOutputNameForWork);
}

// A set that is not whole is not offered: the screen names what is wrong, and a key leads to
// the choice of a picture file, whose import makes the set anew on the recorded work disk.
TEST_F(WorkFiles, ASetThatIsNotWholeIsRefusedSayingWhy) {
    // Each case breaks one part of a whole set. `said` is the message expected on row 15.
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* said;
    };
    const auto cutTo = [this](std::size_t bytes) {
        fs::resize_file(work.Path() / "TEMP.RAW", bytes);
    };
    const Case cases[] = {
        {"raster missing", [&] { fs::remove(work.Path() / "TEMP.RAW"); }, "TEMP.RAW is missing."},
        {"palette missing", [&] { fs::remove(here.Path() / "TEMP.PLT"); }, "TEMP.PLT is missing."},
        {"offsets missing", [&] { fs::remove(here.Path() / "TEMP.X&Y"); }, "TEMP.X&Y is missing."},
        {"sizes missing", [&] { fs::remove(here.Path() / "TEMP.IMG"); }, "TEMP.IMG is missing."},
        {"raster a byte short", [&] { cutTo(640 * 480 - 1); }, "TEMP.RAW is cut short."},
        // The import pre-sizes the raster to the whole screen, not only the image's rows.
        {"raster of the image only",
         [&] {
             WriteText(here.Path() / "TEMP.IMG", " 640 \r\n 480 \r\n 320 \r\n 200 \r\n");
             cutTo(320 * 200);
         },
         "TEMP.RAW is cut short."},
    };
    // WriteSet runs before every case, so damage never carries over. It also rewrites TEMP.IMG,
    // which undoes the last case's four-line file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSet();
        c.damage();
        session->WorkDisk.Path = "/elsewhere/";
        session->Source.ImageWidth = 7;
        const int beeps = machine.BeepCount();
        // The "n" is taken to dismiss the message and is not read as an answer. The step always
        // moves on to choosing a picture file.
        EXPECT_EQ(Reuse("n"), steps::Step::SelectPictureFile);
        // Even a refused set takes its work disk from TEMP.DRV, so the next import writes there.
        EXPECT_EQ(session->WorkDisk.Path, work.Dir());
        EXPECT_EQ(machine.BeepCount(), beeps + 1);
        // The blanks on both sides check the message as a whole word group, not as part of a
        // longer text.
        EXPECT_NE(machine.RowText(15).find(std::string(" ") + c.said + " "), std::string::npos)
            << machine.RowText(15);
        EXPECT_EQ(machine.RowText(15).find("Use TEMP files"), std::string::npos);
        EXPECT_EQ(session->Source.ImageWidth, 7);
        EXPECT_TRUE(machine.TypeAheadEmpty());  // the key was taken by the message
    }
}

TEST_F(WorkFiles, LowerCaseFilesOfAnEarlierRunAreFound) {
    WriteSet();
    for (const char* name : {"TEMP.PLT", "TEMP.X&Y", "TEMP.IMG", "TEMP.DRV"}) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // Every file is renamed to lower case, on both disks, so each lookup must ignore case.
        fs::rename(here.Path() / name, here.Path() / lower);
    }
    fs::rename(work.Path() / "TEMP.RAW", work.Path() / "temp.raw");
    EXPECT_EQ(Reuse("y"), steps::Step::AskOutputNameForWork);
}

TEST_F(WorkFiles, WorkDiskIsTheWholeFirstLine) {
    WriteSet();
    // Blanks and a comma are part of a directory's name; the second line is not.
    const fs::path odd = work.Path() / " w,x ";
    fs::create_directory(odd);
    fs::rename(work.Path() / "TEMP.RAW", odd / "TEMP.RAW");
    // Only the first line, up to its CR LF, is taken; the "second line" is ignored.
    WriteText(here.Path() / "TEMP.DRV", odd.string() + "/\r\nsecond line\r\n");
    EXPECT_EQ(Reuse("y"), steps::Step::AskOutputNameForWork);
    EXPECT_EQ(session->WorkDisk.Path, odd.string() + "/");
    // The raster is put back so that the second half finds a whole set in the fixture's work disk.
    fs::rename(odd / "TEMP.RAW", work.Path() / "TEMP.RAW");
    // Without a line end, and without the trailing separator.
    WriteText(here.Path() / "TEMP.DRV", work.Path().string());
    EXPECT_EQ(Reuse("y"), steps::Step::AskOutputNameForWork);
    // The reuse adds the missing separator, so the path compares equal to work.Dir().
    EXPECT_EQ(session->WorkDisk.Path, work.Dir());
}

TEST_F(WorkFiles, DamagedFilesGoToTheFileErrorTrap) {
    struct Case {
        const char* name;
        std::string img;
        std::string drv;
        bool damagedPalette;
        const char* message;
    };
    const std::string drv = work.Dir() + "\r\n";
    // Sizes that are missing, or a TEMP.DRV with no line at all, raise the file-access error.
    // Numbers that will not parse, or that lie out of range, raise the format error. The "too
    // wide" case (4000) and the "zero high" case are examples of the latter, as is a row longer
    // than the screen (641 on a 640 screen).
    const std::vector<Case> cases = {
        {"one number", " 640 \r\n", drv, false, " Could not access file !"},
        {"empty", "", drv, false, " Could not access file !"},
        {"three numbers", " 640 \r\n 480 \r\n 320 \r\n", drv, false, " Could not access file !"},
        {"words", " wide \r\n high \r\n", drv, false, " Incorrect file format ! "},
        {"too wide", " 4000 \r\n 480 \r\n", drv, false, " Incorrect file format ! "},
        {"zero high", " 640 \r\n 0 \r\n", drv, false, " Incorrect file format ! "},
        {"rows longer than the screen", " 640 \r\n 480 \r\n 641 \r\n 480 \r\n", drv, false,
         " Incorrect file format ! "},
        {"palette not a memory image", " 640 \r\n 480 \r\n", drv, true,
         " Incorrect file format ! "},
        {"empty TEMP.DRV", " 640 \r\n 480 \r\n", "", false, " Could not access file !"},
        // Blanks name a directory (one that is not there): no error, the set is incomplete.
        {"blank TEMP.DRV", " 640 \r\n 480 \r\n", "   \r\n", false, ""},
    };
    // WriteSet restores TEMP.IMG and the palette on every pass, and TEMP.DRV is then overwritten,
    // so each case damages exactly one thing.
    for (const Case& c : cases) {
        WriteSet(c.img);
        WriteText(here.Path() / "TEMP.DRV", c.drv);
        // Plain text replaces the memory image, so the palette fails the format check.
        if (c.damagedPalette) WriteText(here.Path() / "TEMP.PLT", "not a palette");
        EXPECT_EQ(ReuseError("y"), c.message) << c.name;
    }
}

// ---- Import, then reuse ----

TEST_F(WorkFiles, ReuseGivesBackWhatTheImportLeft) {
    GifPicture picture = MakePicture(100, 60, 8, true);
    picture.ScreenWidth = 160;
    // The screen (160 × 90) is larger than the image (100 × 60), so TEMP.IMG gets four lines.
    picture.ScreenHeight = 90;
    WriteBytes(here.Path() / "pic.gif", EncodeGif(picture));
    session->Source.Kind = 'G';
    session->Source.ImportedName = "pic.gif";
    ASSERT_EQ(steps::ImportPictureFile(session->Machine, session->Files, session->Display,
                                       session->Source, session->WorkDisk, session->Buffers,
                                       session->Report, session->ExitStatus),
              steps::Step::AskOutputNameForWork);
    // The import's files are closed before a second session reads them through the same file
    // table.
    files.CloseAll();
    const auto palette = session->Buffers.PaletteBuffer;

    // A fresh session starts with nothing loaded, so all it knows comes from the work files. It
    // shares the machine and the file table with the first session.
    auto reused = std::make_unique<ui::Session>(machine, files);
    ui::Session& second = *reused;
    second.WorkDisk.Path = "/elsewhere/";
    machine.TypeAhead(host::KeyScript::Parse("y"));
    ASSERT_EQ(steps::ReuseWorkFiles(second.Machine, second.Files, second.Source, second.WorkDisk,
                                    second.Buffers),
              steps::Step::AskOutputNameForWork);
    EXPECT_EQ(second.WorkDisk.Path, work.Dir());
    EXPECT_EQ(second.Source.ImageWidth, 160);
    EXPECT_EQ(second.Source.ImageHeight, 90);
    EXPECT_EQ(second.Source.RowLength, 100);
    EXPECT_EQ(second.Source.RowCount, 60);
    EXPECT_EQ(second.Source.Colours, 16);
    EXPECT_EQ(second.Buffers.PaletteBuffer, palette);
    const std::vector<std::uint8_t> raw = ReadBytes(work.Path() / "TEMP.RAW");
    // Only the picture's own pixels are compared, because the raster is pre-sized to the whole
    // screen and is longer than the image.
    EXPECT_TRUE(std::equal(picture.Image.Pixels.begin(), picture.Image.Pixels.end(), raw.begin()));
}

// ---- The whole program: import, reuse, quit ----

namespace scenario {

// A text made only of blanks becomes empty. find_first_not_of gives npos, so the whole text is
// erased, and the second erase then starts at npos + 1, which is 0, and does nothing.
std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Three runs in turn share the same two directories, and each run starts from what the one before
// it left.
TEST(WorkFileScenario, ImportThenReuseThenQuitDeletingTheSet) {
    TempDir here, work;
    WriteEgaPlt(here.Path());
    GifPicture picture = MakePicture(320, 200, 16, true);
    WriteBytes(here.Path() / "cat.gif", EncodeGif(picture));

    // G; Space for the path prompts: the path kept, the work disk typed; the GIF picked; an
    // output name; Esc at the generation parameters, Q, and the quit question answered with n.
    const ScenarioRun first = RunScenario(
        here.Path(),
        {.Keys = " G {Enter}" + work.Dir() + "{Enter}{Enter}PIC{Enter}40{Enter}A{Enter}{Esc}Qn"});
    ASSERT_EQ(first.ExitStatus, 0);
    // The raster holds exactly what giflib decodes from the same GIF bytes.
    EXPECT_EQ(ReadBytes(work.Path() / "TEMP.RAW"), DecodeWithGiflib(EncodeGif(picture)).Pixels);
    EXPECT_EQ(Text(here.Path() / "TEMP.DRV"), work.Dir() + "\r\n");
    EXPECT_EQ(Text(here.Path() / "TEMP.IMG"), " 320 \r\n 200 \r\n");
    // A 320 × 200 image gets offsets of 0 and 0.
    EXPECT_EQ(Text(here.Path() / "TEMP.X&Y"), " 0 \r\n 0 \r\n");
    EXPECT_EQ(first.Session->Source.Path, work.Dir() + "TEMP.RAW");
    EXPECT_EQ(first.Session->Source.Format, ui::SourceFormat::WorkImage);
    EXPECT_EQ(first.Session->Run.OutputName, "PIC");

    // T, Y: the output-name screen names the work image.
    const ScenarioRun reuse = RunScenario(here.Path(), {.Keys = " Ty"});
    EXPECT_EQ(reuse.ExitStatus, 3);  // waiting for the output name
    EXPECT_EQ(Trimmed(reuse.Row(10)), "Selected File: TEMP.RAW");
    EXPECT_EQ(reuse.Session->Source.Path, work.Dir() + "TEMP.RAW");
    EXPECT_EQ(reuse.Session->Source.RowLength, 320);
    EXPECT_EQ(reuse.Session->Source.Colours, 16);

    // T, Y, a name, Esc at the parameters, Q and Y at the quit question: the set goes, here and
    // on the work disk.
    const ScenarioRun last =
        RunScenario(here.Path(), {.Keys = " TyPIC2{Enter}{Enter}{Enter}{Esc}Qy"});
    EXPECT_EQ(last.ExitStatus, 0);
    EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
    // Only the two files written by this test remain. The set is gone, and the runs that pressed
    // Esc at the parameters wrote no output file.
    EXPECT_EQ(DirectoryNames(here.Path()), (std::vector<std::string>{"EGA.PLT", "cat.gif"}));
}

TEST(WorkFileScenario, Gif89aEndsWithTheSignatureMessageAndNoWorkFile) {
    TempDir here;
    WriteEgaPlt(here.Path());
    GifPicture picture = MakePicture(16, 16, 16);
    picture.Version89 = true;
    WriteBytes(here.Path() / "new.gif", EncodeGif(picture));
    const ScenarioRun run = RunScenario(here.Path(), {.Keys = " G{Enter}"});
    // The 89a signature ends the run with status 1 before any work file is written.
    EXPECT_EQ(run.ExitStatus, 1);
    // The message is matched exactly as the program shows it, four characters after the frame's
    // edge.
    EXPECT_EQ(Trimmed(run.Row(14)).find("IFBad GIF siganture"), 4u);  // inside the frame
    EXPECT_EQ(DirectoryNames(here.Path()), (std::vector<std::string>{"EGA.PLT", "new.gif"}));
}

}  // namespace scenario

}  // namespace

namespace {
// The whole point of the work files: a later run converts the same picture without the GIF.
TEST(WorkFileScenario, ReuseSavesTheSamePictureAsTheImport) {
    TempDir here, work;
    WriteEgaPlt(here.Path());
    WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(640, 480, 16)));
    // The passes poll the keyboard: {await} keeps the secondary menu's Q from being taken there.
    const ScenarioRun first =
        RunScenario(here.Path(), {.Adapter = host::Adapter::Colour,
                                  .Keys = " G {Enter}" + work.Dir() +
                                          "{Enter}{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}Qn"});
    ASSERT_EQ(first.ExitStatus, 0);
    const ScenarioRun again = RunScenario(
        here.Path(),
        {.Adapter = host::Adapter::Colour, .Keys = " TyPIC2{Enter}40{Enter}A{Enter}Y{await}Qn"});
    ASSERT_EQ(again.ExitStatus, 0);
    EXPECT_EQ(again.Session->Source.Path, work.Dir() + "TEMP.RAW");
    // Both runs convert a 640 × 480 picture to the same output, and the size check keeps the
    // comparison from passing on two empty or short files.
    const auto picture = ReadBytes(here.Path() / "PIC.BLD");
    ASSERT_EQ(picture.size(), 64007u);
    EXPECT_EQ(ReadBytes(here.Path() / "PIC2.BLD"), picture);
    EXPECT_EQ(ReadBytes(here.Path() / "PIC2.PLT"), ReadBytes(here.Path() / "PIC.PLT"));
    // Not a picture of one colour: the comparison above says something.
    EXPECT_GT(std::set<std::uint8_t>(picture.begin() + 7, picture.end()).size(), 8u);
}
}  // namespace
