// Damaged inputs as users meet them: files cut short anywhere, empty images, code sizes no
// encoder writes, sizes past what 16-bit fields hold. Each is refused with its message or read
// as far as it goes, never taken past its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "steps/gif_reader.h"
#include "support/gif_fixture.h"
#include "support/reference_engine.h"
#include "support/scenario.h"
#include "ui/error_trap.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr const char* CannotHandle = "Cannot handle.  Image > Screen.";
constexpr const char* WidthMessage = "Screen witdh is > 2048 pixels !";
constexpr const char* CouldNotAccess = " Could not access file !";
constexpr std::uint8_t PreSized = 0xEE;  // what the import pre-sizes the raster with here

// The GIF import called as the driver's loop calls it, in a scratch directory with its own
// work disk.
class GifInput : public ::testing::Test {
  protected:
    struct Outcome {
        bool imported = false;
        std::string message;  // the fatal message otherwise
    };

    void SetUp() override { machine.SetPacing(false); }

    Outcome Import(const std::vector<std::uint8_t>& gif) {
        WriteBytes(here.Path() / "pic.gif", gif);
        for (const char* name : {"TEMP.PLT", "TEMP.X&Y", "TEMP.IMG", "TEMP.DRV"})
            fs::remove(here.Path() / name);
        fs::remove(work.Path() / "TEMP.RAW");
        session = std::make_unique<ui::Session>(machine, files);
        session->Source.Dir = here.Dir();
        session->WorkDisk.Path = work.Dir();
        session->Source.Kind = 'G';
        session->Source.ImportedName = "pic.gif";
        session->Buffers.ImageBuffer.fill(PreSized);
        Outcome outcome;
        try {
            outcome.imported =
                steps::ImportPictureFile(session->Machine, session->Files, session->Display,
                                         session->Source, session->WorkDisk, session->Buffers,
                                         session->Report,
                                         session->ExitStatus) == steps::Step::AskOutputNameForWork;
        } catch (const ui::FatalError& e) {
            outcome.message = e.Text();
        } catch (const host::FileError& e) {
            outcome.message = ui::ErrorMessageFor(e.Number());
        }
        files.CloseAll();
        return outcome;
    }

    std::vector<std::uint8_t> Raster() { return ReadBytes(work.Path() / "TEMP.RAW"); }

    TempDir here, work;
    ScopedChdir inHere{here.Path()};
    host::HeadlessBackend backend;
    host::Machine machine{backend};
    host::DosFiles files;
    std::unique_ptr<ui::Session> session;
};

// A file of that screen and image around a code stream of zeros.
std::vector<std::uint8_t> Plain(int screenWidth, int screenHeight, int width, int height,
                                int codeSize = 2) {
    GifPicture p;
    p.ScreenWidth = screenWidth;
    p.ScreenHeight = screenHeight;
    p.GlobalTable = TestPalette(4);
    p.Image.Width = width;
    p.Image.Height = height;
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    return AssembleGif(p, codeSize, SubBlocks(PackCodes(EncodeLzw(pixels, 2))));
}

// ---- Cut short at every byte ----

class CutShort : public GifInput, public ::testing::WithParamInterface<bool> {};

// Header 6 bytes, screen descriptor 7, colour table 48, separator 1, image descriptor 9, code
// size 1: each part that ends early has its message, and from the data on the import
// completes with the rows the data held and the rest as pre-sized.
TEST_P(CutShort, AtEveryByteEachSectionHasItsOutcome) {
    const bool interlaced = GetParam();
    const GifPicture picture = MakePicture(24, 16, 16, interlaced, 3);
    const std::vector<std::uint8_t> whole = EncodeGif(picture);
    const std::vector<std::uint8_t> pixels = DecodeWithGiflib(whole).Pixels;
    const std::size_t tableEnd = 13 + 48, separator = tableEnd, dataStart = separator + 11;
    ASSERT_EQ(whole[separator], ',');
    ASSERT_EQ(ImageDataOffset(whole), dataStart);
    const std::vector<int> order = interlaced ? InterlacedRowOrder(16) : [] {
        std::vector<int> rows(16);
        for (int r = 0; r < 16; ++r) rows[static_cast<std::size_t>(r)] = r;
        return rows;
    }();

    std::size_t rowsBefore = 0;
    bool partial = false;  // some cut inside the data kept some rows and not others
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE(n);
        const Outcome outcome = Import({whole.begin(), whole.begin() + static_cast<long>(n)});
        if (n < 6) {
            // Read byte by byte, the header ends inside the signature: a file error.
            EXPECT_EQ(outcome.message, CouldNotAccess);
            EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
        } else if (n == 6) {
            // Ending right after the version: the signature message, its bytes leading it.
            EXPECT_EQ(outcome.message, "IFBad GIF siganture");
            EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
        } else if (n < separator || (n > separator && n < dataStart)) {
            EXPECT_EQ(outcome.message, CouldNotAccess);
        } else if (n == separator) {
            EXPECT_EQ(outcome.message, "Bad GIF separator !");
        } else {
            ASSERT_TRUE(outcome.imported) << outcome.message;
            const std::vector<std::uint8_t> raw = Raster();
            ASSERT_EQ(raw.size(), pixels.size());
            // Complete rows are the first ones of the file's order; every other row is as
            // pre-sized.
            std::size_t complete = 0;
            while (complete < order.size() && std::equal(raw.begin() + order[complete] * 24,
                                                         raw.begin() + order[complete] * 24 + 24,
                                                         pixels.begin() + order[complete] * 24))
                ++complete;
            for (std::size_t i = complete; i < order.size(); ++i) {
                const auto row = raw.begin() + order[i] * 24;
                ASSERT_TRUE(
                    std::all_of(row, row + 24, [](std::uint8_t b) { return b == PreSized; }))
                    << "row " << order[i];
            }
            EXPECT_GE(complete, rowsBefore);
            partial = partial || (complete > 0 && complete < order.size());
            rowsBefore = complete;
            if (n == whole.size()) {
                EXPECT_EQ(complete, order.size());
            }
        }
        if (!outcome.imported) {
            for (const char* name : {"TEMP.PLT", "TEMP.X&Y", "TEMP.IMG", "TEMP.DRV"})
                EXPECT_FALSE(fs::exists(here.Path() / name)) << name;
        }
    }
    EXPECT_TRUE(partial);
}

INSTANTIATE_TEST_SUITE_P(Order, CutShort, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& order) {
                             return std::string(order.param ? "Interlaced" : "Sequential");
                         });

// ---- Sizes ----

struct SizeCase {
    const char* name;
    int screenWidth, screenHeight, width, height;
    const char* message;  // empty: imported
};

class Sizes : public GifInput, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Sizes, EmptyAndOversizedImagesAreRefusedBeforeDecoding) {
    const SizeCase& c = GetParam();
    const Outcome outcome = Import(Plain(c.screenWidth, c.screenHeight, c.width, c.height));
    if (*c.message == '\0') {
        ASSERT_TRUE(outcome.imported) << outcome.message;
        const std::vector<std::uint8_t> raw = Raster();
        ASSERT_EQ(raw.size(), static_cast<std::size_t>(c.screenWidth) * c.screenHeight);
        EXPECT_TRUE(std::all_of(raw.begin(), raw.begin() + c.width * c.height,
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(session->Source.RowCount, c.height);
    } else {
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_FALSE(fs::exists(here.Path() / "TEMP.IMG"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sizes,
    ::testing::Values(SizeCase{"NoRows", 10, 10, 10, 0, CannotHandle},
                      SizeCase{"NoPixels", 10, 10, 0, 0, CannotHandle},
                      SizeCase{"EmptyScreenAndImage", 0, 0, 0, 0, CannotHandle},
                      SizeCase{"EmptyScreen", 0, 0, 1, 1, CannotHandle},
                      SizeCase{"ScreenWithoutRows", 10, 0, 10, 1, CannotHandle},
                      SizeCase{"Rows32767", 1, 32767, 1, 32767, ""},
                      SizeCase{"Rows32768", 1, 32768, 1, 32768, CannotHandle},
                      SizeCase{"Rows65535", 1, 65535, 1, 1, CannotHandle},
                      SizeCase{"ImageRows32768OnAScreenOf32767", 1, 32767, 1, 32768, CannotHandle},
                      SizeCase{"Columns32768", 32768, 1, 1, 1, WidthMessage},
                      SizeCase{"Columns65535", 65535, 1, 65535, 1, WidthMessage},
                      SizeCase{"ImageColumns32768", 2048, 1, 32768, 1, CannotHandle}),
    [](const ::testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

TEST_F(GifInput, LargestScreenAsksForItsSpaceFirst) {
    files.SetFreeSpaceOverride(1000000);
    // 65535 x 65535 + 2 x 64784 in single precision.
    EXPECT_EQ(Import(Plain(65535, 65535, 1, 1)).message, " 4.294966E+09 free disk req'd.");
    EXPECT_FALSE(fs::exists(work.Path() / "TEMP.RAW"));
}

// ---- Code sizes no encoder writes ----

TEST_F(GifInput, CodeSizesOutsideTwoToEightDecodeNothing) {
    for (int codeSize : {0, 1, 9, 12, 255}) {
        SCOPED_TRACE(codeSize);
        // A stream that would decode under code size 2.
        const Outcome outcome = Import(Plain(12, 5, 12, 5, codeSize));
        ASSERT_TRUE(outcome.imported) << outcome.message;
        const std::vector<std::uint8_t> raw = Raster();
        ASSERT_EQ(raw.size(), 60u);
        EXPECT_TRUE(
            std::all_of(raw.begin(), raw.end(), [](std::uint8_t b) { return b == PreSized; }));
    }
    ASSERT_TRUE(Import(Plain(12, 5, 12, 5, 2)).imported);
    const std::vector<std::uint8_t> raw = Raster();
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](std::uint8_t b) { return b == 0; }));
}

// ---- Captures and palette files shorter than their formats ----

// A 640 x 350 capture, its palette record and the colours they stand for, read back from the
// files as written.
struct Capture {
    std::vector<std::uint8_t> raster;
    std::array<std::uint8_t, 768> palette{};
};

Capture WriteEgaCapture(const fs::path& dir, std::size_t rasterBytes) {
    Capture c;
    c.raster.resize(640 * 350);
    unsigned state = 9;
    for (std::size_t i = 0; i < c.raster.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const std::size_t x = i % 640, y = i / 640;
        c.raster[i] =
            static_cast<std::uint8_t>(x < 320 ? (x / 8 + y / 8) % 16 : (state >> 24) % 16);
    }
    c.raster.resize(rasterBytes);
    WriteBytes(dir / "EGA350SC.001", c.raster);
    const std::vector<std::uint8_t> record = {0,  1,  2,  3,  4,  5,  20, 7, 56,
                                              57, 58, 59, 60, 61, 62, 63, 0};
    WriteBytes(dir / "EGAPAL16.001", record);
    WriteEgaPlt(dir);
    const std::vector<std::uint8_t> ega = ReadBytes(dir / "EGA.PLT");
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            c.palette[static_cast<std::size_t>(3 * i + k)] =
                ega[static_cast<std::size_t>(7 + 3 * record[static_cast<std::size_t>(i)] + k)];
    return c;
}

class ShortCapture : public ::testing::TestWithParam<std::size_t> {};

// A capture shorter than its size still converts: rows past its end read as what their line
// slot held before (zeros at the start of a run), a row cut in the middle keeps the slot's
// bytes after the cut.
TEST_P(ShortCapture, ConvertsWithTheMissingRowsAsTheSlotsHeldThem) {
    const std::size_t bytes = GetParam();
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        SCOPED_TRACE(adapter == host::Adapter::Vga ? "vga" : "colour");
        TempDir dir;
        const Capture c = WriteEgaCapture(dir.Path(), bytes);
        const ReferenceResult expected = ReferenceGeneration(
            ReferenceRaster{c.raster, 640, 350, 640, 350}, c.palette, 15, 40, 4);
        const std::string keys = std::string(" E{Enter}PIC{Enter}40{Enter}A{Enter}Y") +
                                 (adapter == host::Adapter::Vga ? "{Esc}{Esc}{await}Y" : "");
        const ScenarioRun run = RunScenario(dir.Path(), {.Adapter = adapter, .Keys = keys});
        EXPECT_EQ(run.ExitStatus, 3);  // saved, then waiting in the next menu
        EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), MemoryImage(expected.Picture, 0xA000, 0));
        EXPECT_EQ(run.Session->Run.LastIndex, expected.LastIndex);
        EXPECT_EQ(run.Files->OpenHandleCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortCapture,
                         ::testing::Values(std::size_t{0}, std::size_t{640 * 100 + 333},
                                           std::size_t{640 * 349}),
                         [](const ::testing::TestParamInfo<std::size_t>& size) {
                             return "Bytes" + std::to_string(size.param);
                         });

struct PaletteCase {
    const char* name;
    int format;  // 0 EGA/XEGA record, 1 VGA file
    std::vector<std::uint8_t> file;
};

class ShortPaletteFile : public ::testing::TestWithParam<PaletteCase> {};

// What the file holds is read; every byte past its end reads as 0, so no colour of an
// earlier picture survives in the entries it does not reach.
TEST_P(ShortPaletteFile, ReadsWhatIsThereAndZeroForTheRest) {
    const PaletteCase& c = GetParam();
    TempDir dir;
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "CAPTURE.001", std::vector<std::uint8_t>(640 * 480, 1));
    WriteBytes(dir.Path() / "PALETTE.001", c.file);
    const std::vector<std::uint8_t> ega = ReadBytes(dir.Path() / "EGA.PLT");
    Scenario scenario;
    scenario.FirstStep = steps::Step::LoadSourcePalette;
    scenario.Prepare = [&](ui::Session& s) {
        s.Source.Format = static_cast<ui::SourceFormat>(c.format);
        s.Source.Path = dir.Dir() + "CAPTURE.001";
        s.Source.PaletteFile = dir.Dir() + "PALETTE.001";
        s.Source.ImageWidth = s.Source.RowLength = 640;
        s.Source.ImageHeight = s.Source.RowCount = 480;
        s.Source.Colours = 16;
        s.Source.Palette.fill(ui::Colour{33, 33, 33});  // an earlier picture's colours
    };
    const ScenarioRun run = RunScenario(dir.Path(), scenario);
    EXPECT_EQ(run.ExitStatus, 3);  // at the parameters
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);
    auto byte = [&](std::size_t i) { return i < c.file.size() ? c.file[i] : std::uint8_t{0}; };
    for (std::size_t i = 0; i < 16; ++i) {
        std::array<int, 3> expected{};
        for (std::size_t k = 0; k < 3; ++k)
            expected[k] = c.format == 0 ? ega[7 + 3 * (byte(i) & 63) + k] : byte(16 + 3 * i + k);
        const ui::Session& s = *run.Session;
        EXPECT_EQ((std::array<int, 3>{s.Source.Palette[i].Red, s.Source.Palette[i].Green,
                                      s.Source.Palette[i].Blue}),
                  expected)
            << "colour " << i;
    }
}

std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Table, ShortPaletteFile,
                         ::testing::Values(PaletteCase{"EgaEmpty", 0, {}},
                                           PaletteCase{"EgaFiveRegisters", 0, Counting(5, 9)},
                                           PaletteCase{"EgaWithoutBorder", 0, Counting(16, 40)},
                                           PaletteCase{"VgaEmpty", 1, {}},
                                           PaletteCase{"VgaHeaderOnly", 1, Counting(16, 50)},
                                           PaletteCase{"VgaCutInsideColourFive", 1,
                                                       Counting(16 + 3 * 5 + 1, 1)},
                                           PaletteCase{"VgaOneByteShort", 1, Counting(63, 0)}),
                         [](const ::testing::TestParamInfo<PaletteCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
