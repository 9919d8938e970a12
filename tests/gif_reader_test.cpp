// The GIF import on its own: files from giflib's encoder (and a few assembled by hand) are
// imported in a scratch directory with a separate work disk, and TEMP.RAW is held against
// giflib's reading of the same file.
#include "steps/gif_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/gif_fixture.h"
#include "support/scenario.h"
#include "ui/error_trap.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Copies the characters of text into a byte vector, for files assembled from literal text such as
// a bare signature.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Preset pattern masked into 0..63, so any palette byte the import leaves alone can be told from
// one it wrote: byte 0 holds 3, byte 10 holds (73 & 0x3F) = 9.
std::uint8_t PresetPalette(std::size_t i) {
    return static_cast<std::uint8_t>((i * 7 + 3) & 0x3F);
}

// A 1 x 1 picture's code stream, for files whose interest lies in their header.
std::vector<std::uint8_t> Tiny(GifPicture picture) {
    // One zero byte per pixel: a single byte for a 1 x 1 picture, none at all for an image of
    // width 0. Code size 2 is given both to the LZW encoder and to the assembled file.
    const std::vector<std::uint8_t> pixel(
        static_cast<std::size_t>(picture.Image.Width) * picture.Image.Height, 0);
    return AssembleGif(picture, 2, SubBlocks(PackCodes(EncodeLzw(pixel, 2))));
}

// Builds only a header's worth of picture: screen size, a global table of the given colour count
// and the image size, with no pixels, for Tiny to encode.
GifPicture Shape(int screenWidth, int screenHeight, int colours, int width, int height) {
    GifPicture p;
    p.ScreenWidth = screenWidth;
    p.ScreenHeight = screenHeight;
    p.GlobalTable = TestPalette(colours);
    p.Image.Width = width;
    p.Image.Height = height;
    return p;
}

// Each test runs with `here` as the current directory and source directory and `work` as a
// separate work disk, with the session set up as the driver has it when the GIF import step
// begins.
class GifImport : public ::testing::Test {
  protected:
    // The result of one import run. An empty message means the step returned without reaching
    // either error path.
    struct Outcome {
        steps::Step step = steps::Step::Exit;
        int exitStatus = 0;
        std::string message;  // what the fatal-message path would show
    };

    // Pacing is off so screen output needs no waiting. The source directory is `here`, the work
    // disk is `work`, and the kind is 'G' with the name pic.gif, which Import writes before each
    // run.
    void SetUp() override {
        machine.SetPacing(false);
        session->Source.Dir = here.Dir();
        session->WorkDisk.Path = work.Dir();
        session->Source.Kind = 'G';
        session->Source.ImportedName = "pic.gif";
        // Every palette byte gets the preset before the import, so the checks can see which bytes
        // the import changed.
        for (std::size_t i = 0; i < session->Buffers.PaletteBuffer.size(); ++i)
            session->Buffers.PaletteBuffer[i] = PresetPalette(i);
    }

    // Writes the given bytes as pic.gif beside the test and runs the import step once.
    Outcome Import(const std::vector<std::uint8_t>& gif) {
        WriteBytes(here.Path() / "pic.gif", gif);
        return RunImport();
    }

    // As the driver's loop runs a step: its fatal path and its file-error trap.
    Outcome RunImport() {
        // Both error paths set exit status 1, so only the message tells them apart. A FatalError
        // carries its own text, and a FileError is turned into the message for its DOS number.
        Outcome outcome;
        try {
            outcome.step = steps::ImportPictureFile(
                session->Machine, session->Files, session->Display, session->Source,
                session->WorkDisk, session->Buffers, session->Report, session->ExitStatus);
            // Reached only when the step returns normally; the session's exit status is mapped to
            // its numeric code.
            outcome.exitStatus = ui::StatusCode(session->ExitStatus);
        } catch (const ui::FatalError& e) {
            outcome.exitStatus = 1;
            outcome.message = e.Text();
        } catch (const host::FileError& e) {
            outcome.exitStatus = 1;
            outcome.message = ui::ErrorMessageFor(e.Number());
        }
        return outcome;
    }

    // Looks only in `here`: the four small work files go beside the program, and TEMP.RAW alone
    // goes to the work disk.
    bool SmallWorkFilesExist() {
        for (const char* name : {"TEMP.PLT", "TEMP.X&Y", "TEMP.IMG", "TEMP.DRV"})
            if (fs::exists(here.Path() / name)) return true;
        return false;
    }

    // Members are built in declaration order. Both directories exist before inHere changes into
    // `here`, and machine and files exist before the session built over them.
    TempDir here, work;
    ScopedChdir inHere{here.Path()};
    host::HeadlessBackend backend;
    host::Machine machine{backend};
    host::DosFiles files;
    std::unique_ptr<ui::Session> session = std::make_unique<ui::Session>(machine, files);
};

// ---- Files that import ----

struct GoodCase {
    // The case's name, used for the generated test name.
    const char* name;
    std::function<GifPicture()> picture;
    // Applied to the encoded file before import. The giflib reference decodes the unedited
    // encoding, so an edit must leave the picture itself unchanged.
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> edit;
};

// The edit for cases whose file is imported exactly as encoded.
std::vector<std::uint8_t> Unchanged(std::vector<std::uint8_t> gif) {
    return gif;
}

class GoodFiles : public GifImport, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(GoodFiles, RasterPaletteAndStateMatchGiflib) {
    const GoodCase& c = GetParam();
    const GifPicture picture = c.picture();
    const std::vector<std::uint8_t> gif = c.edit(EncodeGif(picture));
    // The reference comes from the unedited file, so an edited case passes only if the importer
    // reads past the edit to the same pixels.
    const GiflibImage reference = DecodeWithGiflib(EncodeGif(picture));

    const Outcome outcome = Import(gif);
    ASSERT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.step, steps::Step::AskOutputNameForWork);

    // ImageWidth and ImageHeight take the logical screen, while RowLength and RowCount take the
    // image descriptor; among the cases they differ only in ImageSmallerThanScreen.
    const int colours = static_cast<int>(picture.GlobalTable.size());
    EXPECT_EQ(session->Source.ImageWidth, picture.ScreenWidth);
    EXPECT_EQ(session->Source.ImageHeight, picture.ScreenHeight);
    EXPECT_EQ(session->Source.RowLength, picture.Image.Width);
    EXPECT_EQ(session->Source.RowCount, picture.Image.Height);
    EXPECT_EQ(session->Source.Colours, colours);

    // Pre-sized to the logical screen; the image's rows from the first byte, natural order.
    const std::vector<std::uint8_t> raw = ReadBytes(work.Path() / "TEMP.RAW");
    // For ImageSmallerThanScreen the 64 x 48 screen gives 3072 bytes. The first 200 are the 20 x
    // 10 image, with no regard to its Left 5 and Top 7, and the other 2872 stay zero.
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(picture.ScreenWidth) * picture.ScreenHeight);
    const std::size_t imageBytes = reference.Pixels.size();
    EXPECT_TRUE(std::equal(reference.Pixels.begin(), reference.Pixels.end(), raw.begin()));
    EXPECT_TRUE(std::all_of(raw.begin() + static_cast<std::ptrdiff_t>(imageBytes), raw.end(),
                            [](std::uint8_t b) { return b == 0; }));

    // The first 3 * colours bytes come from the global table divided by 4, from 0..255 down to
    // 0..63. Bytes 765..767 must read 63 whatever the table, and all others keep the preset. With
    // 2 colours, bytes 0..5 come from the table and bytes 6..764 keep the preset.
    for (std::size_t i = 0; i < session->Buffers.PaletteBuffer.size(); ++i) {
        std::uint8_t expected = PresetPalette(i);
        if (i < 3 * static_cast<std::size_t>(colours)) {
            const Rgb8 rgb = picture.GlobalTable[i / 3];
            expected = (i % 3 == 0 ? rgb.R : i % 3 == 1 ? rgb.G : rgb.B) / 4;
        }
        if (i >= 765 && i <= 767) expected = 63;
        ASSERT_EQ(session->Buffers.PaletteBuffer[i], expected) << "palette byte " << i;
    }

    // The small work files are written, and the GIF file stays open for the generation run.
    for (const char* name : {"TEMP.PLT", "TEMP.X&Y", "TEMP.IMG", "TEMP.DRV"})
        EXPECT_TRUE(fs::exists(here.Path() / name)) << name;
    // The one handle still open is the GIF file itself.
    EXPECT_EQ(files.OpenHandleCount(), 1);
}

// Three bytes go before the signature, and the reader must skip them to reach the first capital G.
std::vector<std::uint8_t> JunkFirst(std::vector<std::uint8_t> gif) {
    gif.insert(gif.begin(), {0x00, 0x47 ^ 0x20, 0xFF});  // no capital G among them
    return gif;
}

// Keeps the G but replaces the two bytes after it, so the file starts GXX followed by the version.
std::vector<std::uint8_t> OtherSignatureBytes(std::vector<std::uint8_t> gif) {
    gif[1] = 'X';
    gif[2] = 'X';
    return gif;
}

// Width2048 is the widest screen accepted here, and Width2049 in BadFiles is the first one
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodFiles,
    ::testing::Values(
        GoodCase{"Colours2", [] { return MakePicture(37, 23, 2); }, Unchanged},
        GoodCase{"Colours4", [] { return MakePicture(37, 23, 4, true); }, Unchanged},
        GoodCase{"Colours8", [] { return MakePicture(64, 10, 8, true); }, Unchanged},
        GoodCase{"Colours16", [] { return MakePicture(640, 480, 16); }, Unchanged},
        GoodCase{"Interlaced3Rows", [] { return MakePicture(50, 3, 16, true); }, Unchanged},
        GoodCase{"Width2048", [] { return MakePicture(2048, 5, 16); }, Unchanged},
        GoodCase{"JunkBeforeSignature", [] { return MakePicture(30, 20, 16); }, JunkFirst},
        GoodCase{"SignatureGXX", [] { return MakePicture(30, 20, 16); }, OtherSignatureBytes},
        GoodCase{"CommentsWithCommasBeforeImage",
                 [] {
                     GifPicture p = MakePicture(30, 20, 16, true);
                     // Two comment blocks before the image, one holding a comma and one made of
                     // 300 commas, which the reader must pass over.
                     p.CommentsBeforeImage = {"made, by hand", std::string(300, ',')};
                     return p;
                 },
                 Unchanged},
        GoodCase{"ImageSmallerThanScreen",
                 [] {
                     // A 20 x 10 image placed at (5, 7) inside a 64 x 48 screen.
                     GifPicture p = MakePicture(20, 10, 16, true);
                     p.ScreenWidth = 64;
                     p.ScreenHeight = 48;
                     p.Image.Left = 5;
                     p.Image.Top = 7;
                     return p;
                 },
                 Unchanged}),
    [](const ::testing::TestParamInfo<GoodCase>& param) { return std::string(param.param.name); });

// Row 12 shows the name in capitals with size and colour count, centred on column 40. Columns
// count from 1, so the substring index is the column less one: "CAT.GIF 64 x 48 x 8" has 19
// characters and starts at column 40 - 9 = 31, index 30.
TEST_F(GifImport, ScreenShowsNameSizeAndColoursThenCreatingTempFiles) {
    session->Source.Kind = 'G';
    session->Source.ImportedName = "cat.gif";
    WriteBytes(here.Path() / "cat.gif", EncodeGif(MakePicture(64, 48, 8)));
    ASSERT_EQ(RunImport().message, "");
    const std::string line = "CAT.GIF 64 x 48 x 8";
    EXPECT_EQ(machine.RowText(12).substr(40 - line.size() / 2 - 1, line.size()), line);
    const std::string creating = "Creating TEMP files";
    const int column = 40 - static_cast<int>(creating.size()) / 2;
    EXPECT_EQ(machine.RowText(14).substr(static_cast<std::size_t>(column - 1), creating.size()),
              creating);
    // Attribute 0x80 | 15 is colour 15 with the text-mode blink bit set.
    EXPECT_EQ(machine.CellAt(14, column).Attr, 0x80 | 15);
    EXPECT_EQ(machine.CellAt(12, 40).Attr, 10);
}

// The same fixture runs the import twice. With a VGA the count is 436768, and with NoVga it is
// 64784 less.
TEST_F(GifImport, RequiredBytesCountTheRasterAndTheProgramsRoom) {
    WriteBytes(here.Path() / "pic.gif", EncodeGif(MakePicture(640, 480, 16)));
    ASSERT_EQ(RunImport().message, "");
    EXPECT_EQ(session->WorkDisk.RequiredBytes, 436768.0f);
    session->Display.NoVga = true;
    ASSERT_EQ(RunImport().message, "");
    EXPECT_EQ(session->WorkDisk.RequiredBytes, 371984.0f);
}

TEST_F(GifImport, TooLittleFreeSpaceStopsBeforeAnyFileIsWritten) {
    WriteBytes(here.Path() / "pic.gif", EncodeGif(MakePicture(640, 480, 16)));
    // One byte short of the requirement. The message reports the required count, and TEMP.RAW is
    // never created.
    files.SetFreeSpaceOverride(436767);
    const Outcome outcome = RunImport();
    EXPECT_EQ(outcome.message, " 436768 free disk req'd.");
    EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
    files.SetFreeSpaceOverride(436768);  // equal is enough
    EXPECT_EQ(RunImport().message, "");
}

// The free space is checked before the number of colours: a GIF of 32 colours on a work disk
// too small for it is refused for the space, and only with room enough for its colours.
TEST_F(GifImport, FreeSpaceIsCheckedBeforeTheColourCount) {
    // A 32-colour file that would be refused for its colours gets the space message first, and the
    // colour message only once the space suffices.
    WriteBytes(here.Path() / "pic.gif", EncodeGif(MakePicture(640, 480, 32)));
    files.SetFreeSpaceOverride(436767);
    EXPECT_EQ(RunImport().message, " 436768 free disk req'd.");
    files.SetFreeSpaceOverride(436768);
    EXPECT_EQ(RunImport().message, ">16 colors !  Use HUECUT.");
    EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
}

TEST_F(GifImport, WithoutAGlobalTableThePaletteStaysAndTheFlagsGiveTheColours) {
    GifPicture picture = MakePicture(12, 8, 16);
    picture.GlobalTable.clear();
    std::vector<std::uint8_t> gif =
        AssembleGif(picture, 4, SubBlocks(PackCodes(EncodeLzw(picture.Image.Pixels, 4))));
    // Byte 10 is the logical screen descriptor's packed field. 0x03 clears the global-table flag
    // and sets the size field to 3, which GIF reads as 2^(3+1) = 16 colours.
    gif[10] = 0x03;  // no table; the size field says 16
    ASSERT_EQ(Import(gif).message, "");
    EXPECT_EQ(session->Source.Colours, 16);
    // Only bytes 0..764 are checked, since 765..767 are set to 63 on every good import.
    for (std::size_t i = 0; i < 765; ++i)
        ASSERT_EQ(session->Buffers.PaletteBuffer[i], PresetPalette(i));
    // Screen and image are both 12 x 8, so the raster is exactly the image's pixels with no
    // padding.
    EXPECT_EQ(ReadBytes(work.Path() / "TEMP.RAW"), picture.Image.Pixels);
}

TEST_F(GifImport, LocalTableGoesToThePaletteWithoutChangingTheColourCount) {
    GifPicture picture = MakePicture(12, 8, 4);
    picture.Image.LocalTable = TestPalette(16);
    std::reverse(picture.Image.LocalTable.begin(), picture.Image.LocalTable.end());
    ASSERT_EQ(Import(EncodeGif(picture)).message, "");
    // The colour count stays at the global table's 4, although the local table has 16 entries.
    EXPECT_EQ(session->Source.Colours, 4);
    // The reversed local table is what reaches the palette; byte 47 = 3 * 15 + 2 is the blue of
    // entry 15.
    EXPECT_EQ(session->Buffers.PaletteBuffer[0], picture.Image.LocalTable[0].R / 4);
    EXPECT_EQ(session->Buffers.PaletteBuffer[47], picture.Image.LocalTable[15].B / 4);
    EXPECT_EQ(ReadBytes(work.Path() / "TEMP.RAW"), picture.Image.Pixels);
}

TEST_F(GifImport, DamagedDataLeavesUnfinishedRowsAsPreSized) {
    const GifPicture picture = MakePicture(40, 30, 16);
    std::vector<std::uint8_t> gif = EncodeGif(picture);
    const std::size_t offset = ImageDataOffset(gif);
    // Keeps everything before the image data and the first half of the data itself.
    gif.resize(offset + (gif.size() - offset) / 2);
    ASSERT_EQ(Import(gif).message, "");
    const std::vector<std::uint8_t> raw = ReadBytes(work.Path() / "TEMP.RAW");
    // The raster is 40 x 30 = 1200 bytes however much decoded. The first row matches, and the last
    // 40 bytes keep their pre-sized zeros.
    ASSERT_EQ(raw.size(), 1200u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 40, picture.Image.Pixels.begin()));
    EXPECT_TRUE(std::all_of(raw.end() - 40, raw.end(), [](std::uint8_t b) { return b == 0; }));
}

// ---- Files that do not import: each check in its turn ----

struct BadCase {
    const char* name;
    // Builds the file's bytes; message is the exact fatal text expected.
    std::function<std::vector<std::uint8_t>()> file;
    const char* message;
};

class BadFiles : public GifImport, public ::testing::WithParamInterface<BadCase> {};

// A run of the program entered at the import, through the driver's fatal path.
ScenarioRun RunImportScenario(const TempDir& here, const std::string& workDisk) {
    // Sets the session as SetUp does, but runs the whole program from the import step with no
    // keys, so a refusal passes through the driver's own fatal path and screen.
    return RunScenario(
        here.Path(),
        {.Keys = "", .FirstStep = steps::Step::ImportPictureFile, .Prepare = [&](ui::Session& s) {
             s.Source.Dir = here.Dir();
             s.WorkDisk.Path = workDisk;
             s.Source.Kind = 'G';
             s.Source.ImportedName = "pic.gif";
         }});
}

// Every check comes before the work files are touched: a refused file leaves no set where there
// was none, and an earlier set exactly as it was, offered again by key T.
TEST_P(BadFiles, EndWithTheirMessageAndTouchNoWorkFile) {
    const BadCase& c = GetParam();
    WriteBytes(here.Path() / "pic.gif", c.file());
    const ScenarioRun run = RunImportScenario(here, work.Dir());
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(testing_support::FatalMessage(run.Session->Report), c.message);
    // The message is drawn on row 14 with one blank on each side.
    const std::string boxed = std::string(" ") + c.message + " ";
    EXPECT_NE(run.Row(14).find(boxed), std::string::npos) << run.Row(14);
    EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
    EXPECT_FALSE(SmallWorkFilesExist());
    // No handle remains, so the refused GIF is closed too.
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);
}

TEST_P(BadFiles, LeaveTheEarlierSetUsable) {
    const BadCase& c = GetParam();
    // First an earlier, good set is made from a 24 x 10 picture of 8 colours.
    const GifPicture earlier = MakePicture(24, 10, 8, false, 3);
    WriteBytes(here.Path() / "earlier.gif", EncodeGif(earlier));
    session->Source.ImportedName = "earlier.gif";
    ASSERT_EQ(RunImport().message, "");
    // Closes the handles left by the good import, the GIF among them, before the work files are
    // read and the scenario runs.
    files.CloseAll();
    files.ReleaseFolders();
    // Snapshot of all five work files, keyed by path, to compare after the refusal.
    std::map<std::string, std::vector<std::uint8_t>> set;
    for (const fs::path& file :
         {work.Path() / "TEMP.RAW", here.Path() / "TEMP.PLT", here.Path() / "TEMP.X&Y",
          here.Path() / "TEMP.IMG", here.Path() / "TEMP.DRV"})
        set[file] = ReadBytes(file);

    WriteBytes(here.Path() / "pic.gif", c.file());
    EXPECT_EQ(RunImportScenario(here, work.Dir()).ExitStatus, 1);
    for (const auto& [file, bytes] : set) EXPECT_EQ(ReadBytes(file), bytes) << file;
    // Writes the palette file the menu needs, then key T reuses the set. Status 3 with 24 x 10
    // shows the earlier set is taken up whole.
    WriteEgaPlt(here.Path());
    const ScenarioRun reuse = RunScenario(here.Path(), {.Keys = " Ty"});
    EXPECT_EQ(reuse.ExitStatus, 3);  // at the output name
    EXPECT_EQ(reuse.Session->Source.Format, ui::SourceFormat::WorkImage);
    EXPECT_EQ(reuse.Session->Source.RowLength, 24);
    EXPECT_EQ(reuse.Session->Source.RowCount, 10);
}

// Truncates a file to size bytes, for files that end inside a given part.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Messages shared by several cases below.
constexpr const char* CannotHandle = "Cannot handle.  Image > Screen.";
constexpr const char* WidthMessage = "Screen witdh is > 2048 pixels !";
constexpr const char* CouldNotAccess = " Could not access file !";

// Cut offsets follow the GIF layout: 6 bytes of signature and version plus 7 of screen descriptor
// make 13, and a 16-colour table adds 48. A cut at 9 ends inside the screen descriptor, 40 inside
// the table, 61 where the separator belongs, 67 inside the 10-byte image descriptor, and 71 after
// it, before the code-size byte.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    ::testing::Values(
        BadCase{"Gif89a",
                [] {
                    GifPicture p = MakePicture(8, 8, 16);
                    // A version 89a file is refused, and its message begins with the two bytes
                    // that follow the G.
                    p.Version89 = true;
                    return EncodeGif(p);
                },
                "IFBad GIF siganture"},
        BadCase{"EndsAfterSignature", [] { return Bytes("GIF87a"); }, "IFBad GIF siganture"},
        // The header is read byte by byte: a file that ends before its version is read
        // through is a file error, not a signature of another kind.
        BadCase{"EndsInsideSignature", [] { return Bytes("xxGIF8"); }, CouldNotAccess},
        BadCase{"EndsInsideVersion", [] { return Bytes("GIF8"); }, CouldNotAccess},
        BadCase{"EmptyFile", [] { return Bytes(""); }, CouldNotAccess},
        BadCase{"HelloWorld", [] { return Bytes("hello world"); }, CouldNotAccess},
        BadCase{"NoCapitalG", [] { return Bytes("gif87a and more"); }, CouldNotAccess},
        BadCase{"OtherBytesOtherVersion",
                [] {
                    // With the two bytes after G replaced, those replaced bytes lead the message
                    // instead.
                    GifPicture p = MakePicture(8, 8, 4);
                    p.Version89 = true;
                    return OtherSignatureBytes(EncodeGif(p));
                },
                "XXBad GIF siganture"},
        BadCase{"Colours32", [] { return EncodeGif(MakePicture(8, 8, 32)); },
                ">16 colors !  Use HUECUT."},
        BadCase{"Colours32BeforeWidth", [] { return Tiny(Shape(3000, 2, 32, 1, 1)); },
                ">16 colors !  Use HUECUT."},
        BadCase{"Width2049", [] { return Tiny(Shape(2049, 2, 16, 1, 1)); }, WidthMessage},
        BadCase{"Width40000", [] { return Tiny(Shape(40000, 2, 16, 1, 1)); }, WidthMessage},
        BadCase{"WidthBeforeSeparator", [] { return Cut(Tiny(Shape(3000, 2, 16, 1, 1)), 61); },
                WidthMessage},
        BadCase{"Height40000", [] { return Tiny(Shape(16, 40000, 16, 1, 1)); }, CannotHandle},
        BadCase{"NoSeparator", [] { return Cut(EncodeGif(MakePicture(8, 8, 16)), 13 + 48); },
                "Bad GIF separator !"},
        BadCase{"OnlyTrailer",
                [] {
                    // A file that ends where the separator belongs is refused as a bad separator,
                    // not as a file error, and a trailer ';' in that place is refused the same
                    // way.
                    auto gif = Cut(EncodeGif(MakePicture(8, 8, 16)), 13 + 48);
                    gif.push_back(';');
                    return gif;
                },
                "Bad GIF separator !"},
        BadCase{"ImageWider", [] { return Tiny(Shape(10, 10, 16, 11, 10)); }, CannotHandle},
        BadCase{"ImageHigher", [] { return Tiny(Shape(10, 10, 16, 10, 11)); }, CannotHandle},
        BadCase{"ImageOf40000Columns", [] { return Tiny(Shape(10, 10, 16, 40000, 1)); },
                CannotHandle},
        BadCase{"EmptyImage", [] { return Tiny(Shape(10, 10, 16, 0, 10)); }, CannotHandle},
        BadCase{"EndsInScreenDescriptor", [] { return Cut(EncodeGif(MakePicture(8, 8, 4)), 9); },
                CouldNotAccess},
        BadCase{"EndsInGlobalTable", [] { return Cut(EncodeGif(MakePicture(8, 8, 16)), 40); },
                CouldNotAccess},
        BadCase{"EndsInImageDescriptor",
                [] { return Cut(EncodeGif(MakePicture(8, 8, 16)), 13 + 48 + 6); }, CouldNotAccess},
        BadCase{"EndsBeforeCodeSize",
                [] { return Cut(EncodeGif(MakePicture(8, 8, 16)), 13 + 48 + 10); },
                CouldNotAccess}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

// The 32-colour table reaches the palette before the refusal; byte 3 * 31 + 1 = 94 is the green of
// entry 31.
TEST_F(GifImport, ThirtyTwoColourTableIsReadBeforeTheRefusal) {
    const GifPicture picture = MakePicture(8, 8, 32);
    ASSERT_EQ(Import(EncodeGif(picture)).message, ">16 colors !  Use HUECUT.");
    EXPECT_EQ(session->Buffers.PaletteBuffer[3 * 31 + 1], picture.GlobalTable[31].G / 4);
}

// none.gif is never written, so opening it goes to the file-error trap.
TEST_F(GifImport, MissingFileGoesToTheFileErrorTrap) {
    session->Source.Kind = 'G';
    session->Source.ImportedName = "none.gif";
    EXPECT_EQ(RunImport().message, " Path or File not found. ");
}

TEST_F(GifImport, TempRawThatCannotBeCreatedStopsWithTheDosCode) {
    WriteBytes(here.Path() / "pic.gif", EncodeGif(MakePicture(8, 8, 16)));
    // A directory at the raster's name, in lowercase, makes its create fail while the work disk
    // stays writable, so the space probe still passes.
    fs::create_directory(work.Path() / "temp.raw");  // the work disk itself is writable
    const ScenarioRun run = RunImportScenario(here, work.Dir());
    // Status 2, one beep and the DOS code on row 1; the rest of the screen is blank and no small
    // work file was made.
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(run.Beeps(), 1);
    EXPECT_EQ(run.Row(1).substr(0, 3), " 5 ");  // DOS: access denied
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(run.Row(row), std::string(80, ' '));
    EXPECT_FALSE(SmallWorkFilesExist());
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);
}

TEST_F(GifImport, TempRawRefusedByTheSystemGivesItsCode) {
    WriteBytes(here.Path() / "pic.gif", EncodeGif(MakePicture(8, 8, 16)));
    // The second create fails with EMFILE. The screen shows code 4, and the step returns Exit with
    // status 2 instead of throwing.
    files.InjectFault(host::FaultOp::Create, 2, EMFILE);  // the first create is the space probe
    const Outcome outcome = RunImport();
    EXPECT_EQ(outcome.step, steps::Step::Exit);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(machine.RowText(1).substr(0, 3), " 4 ");  // DOS: too many open files
    EXPECT_EQ(files.OpenHandleCount(), 0);
    EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
}

TEST_F(GifImport, UnusableWorkDiskEndsInTheProbe) {
    WriteBytes(here.Path() / "pic.gif", EncodeGif(MakePicture(8, 8, 16)));
    // The work disk is a directory that does not exist, and the probe on it ends in the fatal path
    // with the not-found message.
    const ScenarioRun run = RunImportScenario(here, here.Dir() + "missing/");
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(testing_support::FatalMessage(run.Session->Report), " Path or File not found. ");
}

}  // namespace
