/*
 * Checks steps::LoadSourcePalette for its three source formats against files written into a
 * temporary directory. Format 0 masks each of the palette file's first 16 bytes to six bits and
 * uses the result to pick an EGA.PLT entry. Format 1 reads three bytes per colour after a 16-byte
 * lead. Format 2 copies colours from the session's PaletteBuffer. The fixture writes an unusual
 * EGA.PLT and names the palette file in upper case, so each test only writes that file and calls
 * Load with a format number.
 */
#include "steps/source_palette.h"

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

using Machinery = testing_support::HeadlessSession;

// An EGA.PLT whose 64 entries are unlike the standard table, so the colours can only come
// from the file: entry v = (v, 63 - v, v / 2).
std::vector<std::uint8_t> OddEgaTable() {
    // The table holds 64 triples, 192 bytes, in red, green, blue order; entry 10, for example, is
    // (10, 53, 5).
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
// This must match the formula in OddEgaTable. OddEga(0) is (0, 63, 0), the colour that a byte past
// the end of a format 0 file yields.
Colour OddEga(int v) {
    return {v, 63 - v, v / 2};
}

class SourcePalette : public testing::Test {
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

    // This is declared before inDir, so the directory exists when the working directory moves into
    // it. Because members are destroyed in reverse order, the directory is left before it is
    // removed.
    TempDir dir;
    ScopedChdir inDir{dir.Path()};
    Machinery mc;
    ui::Session& s = mc.Session;
};

TEST_F(SourcePalette, EgaValuesSelectEntriesOfEgaPltIgnoringTheTopBits) {
    // 0x07, 0xC7 and 0x47 all keep 7 after & 63, so colours 0, 1 and 2 are alike; 0x3F gives 63
    // and 0x80 gives 0. The seventeenth byte is the border.
    std::vector<std::uint8_t> record = {0x07, 0xC7, 0x47, 0x3F, 0x80, 10, 20, 30,  40,
                                        50,   60,   1,    2,    3,    4,  5,  0x3F};
    WriteBytes(dir.Path() / "egapal16.001", record);  // found whatever its case
    // A full format 0 record leads on to the generation run.
    EXPECT_EQ(Load(0), steps::Step::GenerationRun);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(record[i] & 63)) << i;
    EXPECT_EQ(SourceColour(s, 1), SourceColour(s, 0));
    // PaletteBuffer now holds EGA.PLT's data.
    const auto table = OddEgaTable();
    EXPECT_TRUE(std::equal(table.begin(), table.end(), s.Buffers.PaletteBuffer.begin()));
    // Both EGA.PLT and the palette file are closed again by the time Load returns.
    EXPECT_EQ(mc.Files.OpenHandleCount(), 0);

    // The border byte changes no colour.
    record[16] = 0x01;
    WriteBytes(dir.Path() / "egapal16.001", record);
    // Red -1 is a value no load writes, so any colour left over from before would fail the check.
    s.Source.Palette.fill(ui::Colour{-1, 0, 0});
    Load(0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(record[i] & 63)) << i;
}

TEST_F(SourcePalette, VgaColoursAreTakenAsStoredAndTheFirstBytesIgnored) {
    std::vector<std::uint8_t> bytes(16, 0x11);
    // Colour i takes bytes 16 + 3i to 18 + 3i, which hold 5 * 3i, 5 * (3i + 1) and 5 * (3i + 2);
    // colour 15 is therefore (225, 230, 235).
    for (int i = 0; i < 48; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 5));  // up to 235
    WriteBytes(dir.Path() / "EGAPAL16.001", bytes);
    Load(1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(SourceColour(s, i), (Colour{15 * i, 15 * i + 5, 15 * i + 10})) << i;

    // A second lead with different values shows that those 16 bytes play no part.
    std::fill(bytes.begin(), bytes.begin() + 16, 0xEE);
    WriteBytes(dir.Path() / "EGAPAL16.001", bytes);
    Load(1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(SourceColour(s, i), (Colour{15 * i, 15 * i + 5, 15 * i + 10})) << i;
}

// Palette files cut short: what is there counts, the rest reads as zero.
TEST_F(SourcePalette, ShortPaletteFilesReadZerosPastTheirEnd) {
    // Bytes 9 down to 5 pick EGA.PLT entries 9 to 5 for colours 0 to 4.
    WriteBytes(dir.Path() / "EGAPAL16.001", {9, 8, 7, 6, 5});
    Load(0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(9 - i)) << i;
    for (int i = 5; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(0)) << i;

    std::vector<std::uint8_t> vga(40, 33);  // colours 0-7 whole, colour 8 starts at byte 40
    WriteBytes(dir.Path() / "EGAPAL16.001", vga);
    Load(1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(SourceColour(s, i), (Colour{33, 33, 33})) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), (Colour{0, 0, 0})) << i;

    // An empty file still loads, and every colour reads entry 0.
    WriteBytes(dir.Path() / "EGAPAL16.001", {});
    Load(0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), OddEga(0)) << i;
}

TEST_F(SourcePalette, WorkImageColoursComeFromPaletteBufferAndLeaveTheRest) {
    // The 24 bytes give three per colour for the eight colours that Source.Colours names; colour
    // 2, for example, gets (46, 47, 48).
    for (int i = 0; i < 24; ++i) s.Buffers.PaletteBuffer[i] = static_cast<std::uint8_t>(40 + i);
    s.Source.Colours = 8;
    for (int i = 0; i < 16; ++i)
        s.Source.Palette[i].Red = s.Source.Palette[i].Green = s.Source.Palette[i].Blue = 99;
    Load(2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SourceColour(s, i), (Colour{40 + 3 * i, 41 + 3 * i, 42 + 3 * i})) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(SourceColour(s, i), (Colour{99, 99, 99})) << i;
}

TEST_F(SourcePalette, MissingFilesAreFileErrors) {
    // SetUp writes only EGA.PLT, so the named palette file does not exist yet.
    try {
        Load(0);
        ADD_FAILURE() << "no error for a missing palette file";
    } catch (const host::FileError& e) {
        EXPECT_EQ(e.Number(), host::error::FileNotFound);
    }
    WriteBytes(dir.Path() / "EGAPAL16.001", std::vector<std::uint8_t>(17, 1));
    fs::remove(dir.Path() / "EGA.PLT");
    // The palette file is now present, so the missing EGA.PLT is what fails.
    EXPECT_THROW(Load(0), host::FileError);
}

TEST_F(SourcePalette, LineWindowIsClearedOnlyForRowsNarrowerThanThePicture) {
    // Format 2 reads no file, so only the row length decides what happens to LineBuffer.
    s.Source.Colours = 2;
    s.Buffers.LineBuffer.fill(7);
    // RowLength equals ImageWidth (640), so not a byte of the buffer changes.
    Load(2);
    EXPECT_EQ(std::count(s.Buffers.LineBuffer.begin(), s.Buffers.LineBuffer.end(), 7),
              ui::WorkBufferBytes);
    // A 600-byte row under a 640-wide picture clears only the first LineWindowBytes bytes.
    s.Source.RowLength = 600;
    Load(2);
    EXPECT_EQ(std::count(s.Buffers.LineBuffer.begin(),
                         s.Buffers.LineBuffer.begin() + engine::LineWindowBytes, 0),
              engine::LineWindowBytes);
    EXPECT_EQ(std::count(s.Buffers.LineBuffer.begin() + engine::LineWindowBytes,
                         s.Buffers.LineBuffer.end(), 7),
              ui::WorkBufferBytes - engine::LineWindowBytes);
}

}  // namespace
