/*
 * Tests steps::LoadSourcePalette and steps::PreviewSource on files written to a temporary folder
 * that is made the current directory. The format number picks how the palette is read. Format 0
 * uses each of the first 16 bytes, masked to six bits, as an index into EGA.PLT. Format 1 skips 16
 * bytes and reads RGB triples. Format 2 takes the first Colours triples from PaletteBuffer. The
 * preview tests fill a planar 640x480 screen with 9, then check which leading rows match the
 * raster file and how many pixels stayed 9.
 */
#include "steps/capture_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/colour_engine.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/machine.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MemoryImage;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Members are built in declaration order: Machine takes Backend, and Session takes Machine and
// Files, so each must come after what it uses.
struct Machinery {
    host::HeadlessBackend Backend;
    host::Machine Machine{Backend};
    host::DosFiles Files;
    ui::Session Session{Machine, Files};
};

// An EGA.PLT whose 64 entries are unlike the standard table, so the colours can only come
// from the file: entry v = (v, 63 - v, v / 2).
std::vector<std::uint8_t> OddEgaTable() {
    // 64 entries of 3 bytes each, 192 in all; for example entry 10 is (10, 53, 5).
    std::vector<std::uint8_t> data;
    for (int v = 0; v < 64; ++v) {
        data.push_back(static_cast<std::uint8_t>(v));
        data.push_back(static_cast<std::uint8_t>(63 - v));
        data.push_back(static_cast<std::uint8_t>(v / 2));
    }
    return data;
}

struct Colour {
    int r, g, b;
    friend bool operator==(Colour, Colour) = default;
};

Colour SourceColour(const ui::Session& s, int i) {
    return {s.Source.Palette[i].Red, s.Source.Palette[i].Green, s.Source.Palette[i].Blue};
}
Colour OddEga(int v) {
    return {v, 63 - v, v / 2};
}

// SetUp writes the odd EGA.PLT and points PaletteFile at EGAPAL16.001 in the folder with a
// 640-wide picture. Load casts its int to SourceFormat.
class CaptureImport : public testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(dir.Path() / "EGA.PLT", MemoryImage(OddEgaTable()));
        s.Source.PaletteFile = dir.Dir() + "EGAPAL16.001";
        s.Source.ImageWidth = s.Source.RowLength = 640;
    }
    steps::Step Load(int format) {
        s.Source.Format = static_cast<ui::SourceFormat>(format);
        return steps::LoadSourcePalette(s.Files, s.Source, s.Buffers);
    }

    // dir must exist before inDir changes into it, which the declaration order ensures.
    TempDir dir;
    ScopedChdir inDir{dir.Path()};
    Machinery mc;
    ui::Session& s = mc.Session;
};

// 0x07, 0xC7 and 0x47 all mask to 7, so colours 0, 1 and 2 match, and 0x80 masks to 0. The step
// must return GenerationRun, leave EGA.PLT's bytes in PaletteBuffer and close every handle.
TEST_F(CaptureImport, EgaValuesSelectEntriesOfEgaPltIgnoringTheTopBits) {
    std::vector<std::uint8_t> record = {0x07, 0xC7, 0x47, 0x3F, 0x80, 10, 20, 30,  40,
                                        50,   60,   1,    2,    3,    4,  5,  0x3F};
    WriteBytes(dir.Path() / "egapal16.001", record);  // found whatever its case
    EXPECT_EQ(Load(0), steps::Step::GenerationRun);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(record[i] & 63)) << i;
    EXPECT_EQ(SourceColour(s, 1), SourceColour(s, 0));
    // PaletteBuffer now holds EGA.PLT's data.
    const auto table = OddEgaTable();
    EXPECT_TRUE(std::equal(table.begin(), table.end(), s.Buffers.PaletteBuffer.begin()));
    EXPECT_EQ(mc.Files.OpenHandleCount(), 0);

    // The border byte changes no colour.
    record[16] = 0x01;
    WriteBytes(dir.Path() / "egapal16.001", record);
    // Red -1 fits no entry, so the check below proves the second load wrote every colour again.
    s.Source.Palette.fill(ui::Colour{-1, 0, 0});
    Load(0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(record[i] & 63)) << i;
}

TEST_F(CaptureImport, VgaColoursAreTakenAsStoredAndTheFirstBytesIgnored) {
    // Sixteen bytes of 0x11, then triples of i*5: colour 3 reads bytes 9 to 11 of the triples as
    // (45, 50, 55). The second load changes only the skipped bytes to 0xEE and must give the same
    // colours.
    std::vector<std::uint8_t> bytes(16, 0x11);
    for (int i = 0; i < 48; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 5));  // up to 235
    WriteBytes(dir.Path() / "EGAPAL16.001", bytes);
    Load(1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(SourceColour(s, i), (Colour{15 * i, 15 * i + 5, 15 * i + 10})) << i;

    std::fill(bytes.begin(), bytes.begin() + 16, 0xEE);
    WriteBytes(dir.Path() / "EGAPAL16.001", bytes);
    Load(1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(SourceColour(s, i), (Colour{15 * i, 15 * i + 5, 15 * i + 10})) << i;
}

// Palette files cut short: what is there counts, the rest reads as zero.
TEST_F(CaptureImport, ShortPaletteFilesReadZerosPastTheirEnd) {
    // Five EGA bytes give colours 0 to 4 from entries 9 down to 5. The rest read index 0, which is
    // (0, 63, 0) in the odd table.
    WriteBytes(dir.Path() / "EGAPAL16.001", {9, 8, 7, 6, 5});
    Load(0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(9 - i)) << i;
    for (int i = 5; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(0)) << i;

    std::vector<std::uint8_t> vga(40, 33);  // colours 0-7 whole, colour 8 starts at byte 40
    WriteBytes(dir.Path() / "EGAPAL16.001", vga);
    Load(1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(SourceColour(s, i), (Colour{33, 33, 33})) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), (Colour{0, 0, 0})) << i;

    // An empty file is not an error: every colour reads as entry 0.
    WriteBytes(dir.Path() / "EGAPAL16.001", {});
    Load(0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(0)) << i;
}

TEST_F(CaptureImport, WorkImageColoursComeFromPaletteBufferAndLeaveTheRest) {
    // Only the first 24 bytes, eight triples, are used because Colours is 8. Colours 8 to 15 must
    // keep their 99s.
    for (int i = 0; i < 24; ++i) s.Buffers.PaletteBuffer[i] = static_cast<std::uint8_t>(40 + i);
    s.Source.Colours = 8;
    for (int i = 0; i < 16; ++i)
        s.Source.Palette[i].Red = s.Source.Palette[i].Green = s.Source.Palette[i].Blue = 99;
    Load(2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SourceColour(s, i), (Colour{40 + 3 * i, 41 + 3 * i, 42 + 3 * i})) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), (Colour{99, 99, 99})) << i;
}

TEST_F(CaptureImport, MissingFilesAreFileErrors) {
    try {
        Load(0);
        ADD_FAILURE() << "no error for a missing palette file";
    } catch (const host::FileError& e) {
        EXPECT_EQ(e.Number(), host::error::FileNotFound);
    }
    WriteBytes(dir.Path() / "EGAPAL16.001", std::vector<std::uint8_t>(17, 1));
    fs::remove(dir.Path() / "EGA.PLT");
    EXPECT_THROW(Load(0), host::FileError);
}

// With RowLength equal to the 640 width the LineBuffer is left all 7s. With rows of 600 only the
// first LineWindowBytes become zero.
TEST_F(CaptureImport, LineWindowIsClearedOnlyForRowsNarrowerThanThePicture) {
    s.Source.Colours = 2;
    s.Buffers.LineBuffer.fill(7);
    Load(2);
    EXPECT_EQ(std::count(s.Buffers.LineBuffer.begin(), s.Buffers.LineBuffer.end(), 7),
              ui::WorkBufferBytes);
    s.Source.RowLength = 600;
    Load(2);
    EXPECT_EQ(std::count(s.Buffers.LineBuffer.begin(),
                         s.Buffers.LineBuffer.begin() + engine::LineWindowBytes, 0),
              engine::LineWindowBytes);
    EXPECT_EQ(std::count(s.Buffers.LineBuffer.begin() + engine::LineWindowBytes,
                         s.Buffers.LineBuffer.end(), 7),
              ui::WorkBufferBytes - engine::LineWindowBytes);
}

// ---- The preview ----

class Preview : public testing::Test {
  protected:
    // The pattern adds i / 1000 so rows differ from one another, and a row read from the wrong
    // offset fails to match.
    void Write(int rowLength, int rows) {
        raster.resize(static_cast<std::size_t>(rowLength) * rows);
        for (std::size_t i = 0; i < raster.size(); ++i)
            raster[i] = static_cast<std::uint8_t>((i * 7 + i / 1000) % 16);
        WriteBytes(dir.Path() / "VGA480SC.002", raster);
        s.Source.Path = dir.Dir() + "VGA480SC.002";
        s.Source.RowLength = rowLength;
        s.Source.RowCount = rows;
        mc.Machine.SetMode(host::VideoMode::Planar640x480);
        // Pixels the preview must leave alone show as 9.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) mc.Machine.SetPlanarPixel(x, y, 9);
    }
    // Rows drawn from the file: the first 640 bytes of each stored row.
    int RowsDrawn() const {
        // Counts from the top and stops at the first row that differs or at RowCount. Only the
        // first 640 bytes of each stored row, at y * RowLength, are compared.
        int drawn = 0;
        for (int y = 0; y < 480; ++y) {
            bool same = y < s.Source.RowCount;
            for (int x = 0; x < 640 && same; ++x)
                same = mc.Machine.PlanarPixel(x, y) ==
                       raster[static_cast<std::size_t>(y) * s.Source.RowLength + x];
            if (!same) break;
            ++drawn;
        }
        return drawn;
    }
    int Untouched(int fromRow) const {
        int n = 0;
        for (int y = fromRow; y < 480; ++y)
            for (int x = 0; x < 640; ++x) n += mc.Machine.PlanarPixel(x, y) == 9;
        return n;
    }

    TempDir dir;
    Machinery mc;
    ui::Session& s = mc.Session;
    std::vector<std::uint8_t> raster;
};

// 350 stored rows are drawn; the other 130 rows of 640 stay 9, and no file handle remains open.
TEST_F(Preview, DrawsTheStoredRowsAndLeavesTheRest) {
    Write(640, 350);
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    EXPECT_EQ(RowsDrawn(), 350);
    EXPECT_EQ(Untouched(350), 130 * 640);
    EXPECT_EQ(mc.Files.OpenHandleCount(), 0);
}

TEST_F(Preview, WideRowsAreReadWholeAndCutAtTheScreenEdge) {
    Write(1024, 500);
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    EXPECT_EQ(RowsDrawn(), 480);
}

// Esc arrives after five idle polls and six rows are drawn, so the row in progress is finished
// before stopping. The x typed after it stays queued, and the next preview takes and drops that x
// with a, b and Enter, drawing all 480 rows.
TEST_F(Preview, EscStopsAfterTheRowBeingDrawnAndOtherKeysAreLost) {
    Write(640, 480);
    mc.Machine.TypeAhead(host::KeyScript::Parse("{idle 5}{Esc}x"));
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    EXPECT_EQ(RowsDrawn(), 6);
    EXPECT_EQ(Untouched(6), 474 * 640);
    EXPECT_FALSE(mc.Machine.TypeAheadEmpty());  // the x was typed after the Esc

    mc.Machine.TypeAhead(host::KeyScript::Parse("ab{Enter}"));
    Write(640, 480);
    steps::PreviewSource(s.Machine, s.Files, s.Source,
                         s.Buffers);  // the x, a, b and Enter are each taken and dropped
    EXPECT_EQ(RowsDrawn(), 480);
    EXPECT_TRUE(mc.Machine.TypeAheadEmpty());
}

// A file that cannot be opened raises nothing, and all 480 rows of 640 stay 9.
TEST_F(Preview, AFileThatWillNotOpenDrawsNothing) {
    Write(640, 100);
    fs::remove(dir.Path() / "VGA480SC.002");
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    EXPECT_EQ(Untouched(0), 480 * 640);
}

}  // namespace
