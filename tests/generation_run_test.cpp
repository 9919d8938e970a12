#include "steps/generation_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/machine.h"
#include "support/reference_engine.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MemoryImage;
using testing_support::ReadBytes;
using testing_support::ReferenceGeneration;
using testing_support::ReferenceRaster;
using testing_support::ReferenceResult;
using testing_support::RunScenario;
using testing_support::Scenario;
using testing_support::ScenarioRun;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteEgaPlt;
using Palette = std::array<std::uint8_t, 768>;

// ---- Fixtures made here: captures byte by byte, their palette files, EGA.PLT ----

struct CaptureKind {
    char key;
    const char* raster;
    const char* palette;
    int height;
    int format;
};
constexpr CaptureKind Ega{'E', "EGA350SC.001", "EGAPAL16.001", 350, 0};
constexpr CaptureKind Xega{'X', "XGA480SC.001", "XGAPAL16.001", 480, 0};
constexpr CaptureKind Vga{'V', "VGA480SC.001", "VGAPAL16.001", 480, 1};

std::uint32_t NextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
}

// Sixteen regions: solid squares, two-colour checkerboards, thin diagonal stripes and noise, so
// that blocks both match source colours and make new ones.
std::vector<std::uint8_t> MakeRaster(int width, int height, std::uint32_t seed) {
    std::vector<std::uint8_t> raster(static_cast<std::size_t>(width) * height);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int region = (y * 4 / height) * 4 + x * 4 / width;
            std::uint8_t v = 0;
            switch (region % 4) {
                case 0:
                    v = static_cast<std::uint8_t>((x / 16 + y / 16) % 16);
                    break;
                case 1:
                    v = static_cast<std::uint8_t>(((x + y) & 1) ? region : (region * 5 + 3) % 16);
                    break;
                case 2:
                    v = static_cast<std::uint8_t>((x / 3 + y / 7) % 16);
                    break;
                default:
                    v = static_cast<std::uint8_t>((region + NextRandom(state) % 3) % 16);
                    break;
            }
            raster[static_cast<std::size_t>(y) * width + x] = v;
        }
    }
    return raster;
}

// Palette registers of an EGA capture; bits 6 and 7 set on some to show they do not count.
std::vector<std::uint8_t> EgaPaletteRecord() {
    return {0x00,        0x01, 0x02, 0x03, 0x04, 0x05,        0x14 | 0xC0, 0x07, 0x38,
            0x39 | 0x40, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E | 0x80, 0x3F,        0x2A};
}

std::vector<std::uint8_t> VgaPaletteFile() {
    std::vector<std::uint8_t> bytes(16, 0xAA);  // not colours
    for (int i = 0; i < 16; ++i) {
        bytes.push_back(static_cast<std::uint8_t>((i * 4 + 3) % 64));
        bytes.push_back(static_cast<std::uint8_t>((63 - i * 3) % 64));
        bytes.push_back(static_cast<std::uint8_t>((i * 11) % 64));
    }
    bytes.push_back(0x55);
    return bytes;
}

struct Capture {
    CaptureKind kind;
    ReferenceRaster raster;
    Palette palette{};  // the source colours as the files give them, entries 16-255 zero
    std::string dir;
};

// Writes the capture pair and EGA.PLT into dir; the expected colours are read back from the
// files, not from the program's tables.
Capture WriteCapture(const TempDir& dir, const CaptureKind& kind, std::uint32_t seed = 7) {
    Capture c{kind, {}, {}, dir.Dir()};
    c.raster = {MakeRaster(640, kind.height, seed), 640, kind.height, 640, kind.height};
    WriteBytes(dir.Path() / kind.raster, c.raster.Bytes);
    WriteEgaPlt(dir.Path());
    if (kind.format == 0) {
        WriteBytes(dir.Path() / kind.palette, EgaPaletteRecord());
        const auto ega = ReadBytes(dir.Path() / "EGA.PLT");
        const auto record = EgaPaletteRecord();
        for (int i = 0; i < 16; ++i) {
            const int v = record[i] % 64;
            for (int k = 0; k < 3; ++k) c.palette[3 * i + k] = ega[7 + 3 * v + k];
        }
    } else {
        WriteBytes(dir.Path() / kind.palette, VgaPaletteFile());
        const auto file = VgaPaletteFile();
        for (int i = 0; i < 48; ++i) c.palette[i] = file[16 + i];
    }
    return c;
}

void PrepareCapture(ui::Session& s, const Capture& c, host::Adapter adapter) {
    s.Display.NoVga = adapter != host::Adapter::Vga;
    s.Source.Dir = c.dir;
    s.WorkDisk.Path = c.dir;
    s.Source.Kind = c.kind.key;
    s.Source.Format = static_cast<ui::SourceFormat>(c.kind.format);
    s.Source.Path = c.dir + c.kind.raster;
    s.Source.PaletteFile = c.dir + c.kind.palette;
    s.Source.ImageWidth = 640;
    s.Source.ImageHeight = c.kind.height;
    s.Source.RowLength = 640;
    s.Source.RowCount = c.kind.height;
    s.Source.Colours = 16;
    s.Run.OutputName = "PIC";
}

ScenarioRun RunCapture(const TempDir& dir, const Capture& c, host::Adapter adapter,
                       const std::string& keys, std::function<void(host::Machine&)> onPoll = {}) {
    Scenario scenario;
    scenario.Adapter = adapter;
    scenario.Keys = keys;
    scenario.FirstStep = steps::Step::LoadSourcePalette;
    scenario.Prepare = [c, adapter](ui::Session& s) { PrepareCapture(s, c, adapter); };
    scenario.OnPoll = std::move(onPoll);
    return RunScenario(dir.Path(), scenario);
}

std::string Parameters(int cutoff, char matrix) {
    return std::to_string(cutoff) + "{Enter}" + matrix + "{Enter}Y";
}

// Keys of the palette step on the 256-colour adapter: the preview runs to its end (its polls
// find nothing), then the editor is left with Esc.
constexpr char LeaveEditor[] = "{await}{Esc}";
// The end prompt's answer, held back from the polls of the passes until the prompt waits.
std::string EndAnswer(char key) {
    return std::string("{await}") + key;
}

std::vector<std::uint8_t> ExpectedBld(const ReferenceResult& r) {
    return MemoryImage(r.Picture, 0xA000, 0);
}

std::vector<std::uint8_t> ExpectedPlt(const Palette& palette) {
    std::vector<std::uint8_t> data(palette.begin(), palette.end());
    data.resize(777, 0);
    return MemoryImage(data, 0, 0);
}

std::string Printf(const char* format, int a, int b = 0, int c = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// Characters of the text screen as bytes (the frames around them are not ASCII).
std::string TextCells(const host::Machine& m, int row, int col, int length) {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(m.CellAt(row, c).Ch);
    return s;
}

std::string AdapterName(host::Adapter a) {
    return a == host::Adapter::Vga ? "vga" : a == host::Adapter::Colour ? "colour" : "mono";
}

// ---- Whole runs, compared byte for byte with the reference computation ----

// With 3x3 blocks the last output column's block reaches one column past a 640-pixel row; it
// reads the row's last pixel again, so a picture of one colour keeps it to its right edge
// (once it was darkened by colour 0 there).
TEST(CaptureEdges, UniformPictureKeepsItsColourInTheLastColumn) {
    for (const char matrix : {'A', 'B'}) {
        SCOPED_TRACE(matrix);
        TempDir dir;
        Capture c = WriteCapture(dir, Ega);
        std::fill(c.raster.Bytes.begin(), c.raster.Bytes.end(), 12);
        WriteBytes(dir.Path() / Ega.raster, c.raster.Bytes);
        auto run =
            RunCapture(dir, c, host::Adapter::Colour, Parameters(40, matrix) + "{idle 300}Y");
        const auto bld = ReadBytes(dir.Path() / "PIC.BLD");
        ASSERT_EQ(bld.size(), 64007u);
        EXPECT_EQ(std::count(bld.begin() + 7, bld.end(), 12), 64000);
        EXPECT_EQ(run.Session->Run.LastIndex, 15);
    }
}

struct RunCase {
    CaptureKind kind;
    int cutoff;
    char matrix;
    host::Adapter adapter;
};

class CaptureRuns : public testing::TestWithParam<RunCase> {};

TEST_P(CaptureRuns, SavedFilesEqualTheReferenceAndTheCountIsShown) {
    const RunCase& rc = GetParam();
    const bool vga = rc.adapter == host::Adapter::Vga;
    const int matrix = rc.matrix == 'B' ? 9 : 4;
    TempDir dir;
    const Capture c = WriteCapture(dir, rc.kind);
    const ReferenceResult expected =
        ReferenceGeneration(c.raster, c.palette, 15, rc.cutoff, matrix);

    const std::string keys =
        Parameters(rc.cutoff, rc.matrix) + (vga ? LeaveEditor + EndAnswer('Y') : std::string());
    auto run = RunCapture(dir, c, rc.adapter, keys);
    EXPECT_EQ(run.ExitStatus, 3);  // saved, then waiting in the next menu
    EXPECT_EQ(run.Session->Run.LastIndex, expected.LastIndex);
    EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), ExpectedBld(expected));
    EXPECT_EQ(ReadBytes(dir.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette));
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);

    if (vga) {
        // The same run stopped while the end prompt waits: the count over the picture, the
        // picture itself kept aside, nothing saved yet.
        TempDir again;
        const Capture c2 = WriteCapture(again, rc.kind);
        auto atPrompt =
            RunCapture(again, c2, rc.adapter, Parameters(rc.cutoff, rc.matrix) + LeaveEditor);
        EXPECT_EQ(atPrompt.ExitStatus, 3);
        EXPECT_EQ(atPrompt.Machine->Mode(), host::VideoMode::Linear320x200);
        EXPECT_EQ(atPrompt.Row(1).substr(0, 37),
                  Printf("%3d Colors Used.  Save and Exit [Y/n]", expected.LastIndex));
        EXPECT_TRUE(std::equal(expected.Picture.begin(), expected.Picture.end(),
                               atPrompt.Session->Buffers.ImageBuffer.begin()));
        EXPECT_FALSE(fs::exists(again.Path() / "PIC.BLD"));
        // New colours went into the colour registers as they were made.
        for (int i = 0; i <= expected.LastIndex; ++i) {
            const host::Rgb6 reg = atPrompt.Machine->Dac(i);
            EXPECT_EQ((host::Rgb6{expected.Palette[3 * i], expected.Palette[3 * i + 1],
                                  expected.Palette[3 * i + 2]}),
                      reg)
                << i;
        }
    }
}

std::vector<RunCase> AllRunCases() {
    std::vector<RunCase> cases;
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        cases.push_back({Ega, 40, 'A', adapter});
        cases.push_back({Xega, 40, 'A', adapter});
        cases.push_back({Vga, 40, 'A', adapter});
        cases.push_back({Ega, 12, 'B', adapter});
        cases.push_back({Vga, 99, 'B', adapter});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KindsAndAdapters, CaptureRuns, testing::ValuesIn(AllRunCases()),
                         [](const testing::TestParamInfo<RunCase>& param) {
                             return std::string(1, param.param.kind.key) + "_cut" +
                                    std::to_string(param.param.cutoff) + "_" + param.param.matrix +
                                    "_" + AdapterName(param.param.adapter);
                         });

TEST(GenerationRun, ProgressLineFollowsEveryRowWithoutTheScreen) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Xega);
    const ReferenceResult expected = ReferenceGeneration(c.raster, c.palette, 15, 40, 4);
    std::vector<std::string> lines;
    auto run = RunCapture(dir, c, host::Adapter::Colour, Parameters(40, 'A'),
                          [&](host::Machine& m) { lines.push_back(TextCells(m, 14, 19, 42)); });
    EXPECT_EQ(run.ExitStatus, 3);
    ASSERT_EQ(lines.size(), 200u);
    for (int k = 0; k < 200; ++k) {
        EXPECT_EQ(lines[k], Printf("Type:2x2 Cut:40 Colors:%3d Lines to Go:%3d",
                                   expected.LastIndexAfterRow[k], 200 - k))
            << k;
    }
    EXPECT_EQ(lines.back(),
              Printf("Type:2x2 Cut:40 Colors:%3d Lines to Go:  1", expected.LastIndex));
    EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), ExpectedBld(expected));
}

// Paced, the 200 rows of the four passes share about two seconds, each row drawn before it
// waits; the progress line without the screen is up to date at every wait.
TEST(GenerationRun, RowsOfThePassesArePacedToAboutTwoSeconds) {
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        TempDir dir;
        const Capture c = WriteCapture(dir, Ega);
        Scenario scenario;
        scenario.Adapter = adapter;
        scenario.Keys = Parameters(40, 'A') + (adapter == host::Adapter::Vga ? LeaveEditor : "");
        scenario.FirstStep = steps::Step::LoadSourcePalette;
        scenario.Prepare = [c, adapter](ui::Session& s) { PrepareCapture(s, c, adapter); };
        std::vector<std::chrono::microseconds> shares;
        std::vector<std::string> progress;
        scenario.OnPace = [&](host::Machine& m, std::chrono::microseconds share) {
            shares.push_back(share);
            if (adapter != host::Adapter::Vga)
                progress.push_back(testing_support::Cells(m, 14, 19, 42));
        };
        const auto run = RunScenario(dir.Path(), scenario);
        EXPECT_EQ(run.ExitStatus, 3);
        ASSERT_EQ(shares.size(), 200u);
        std::chrono::microseconds total{0};
        for (auto share : shares) total += share;
        EXPECT_EQ(total.count(), 2'000'000);
        if (adapter != host::Adapter::Vga) {
            EXPECT_EQ(progress.front().substr(27), "Lines to Go:200");
            EXPECT_EQ(progress.back().substr(27), "Lines to Go:  1");
        }
    }
}

// Esc after 31 rows: the prompt shows the count after the row in which Esc was read.
TEST(GenerationRun, AbortPromptShowsTheCountAtTheRowOfTheEsc) {
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        const bool vga = adapter == host::Adapter::Vga;
        TempDir dir;
        const Capture c = WriteCapture(dir, Ega);
        const ReferenceResult expected = ReferenceGeneration(c.raster, c.palette, 15, 40, 4);
        auto run = RunCapture(dir, c, adapter,
                              Parameters(40, 'A') + (vga ? LeaveEditor : "") + "{idle 30}{Esc}");
        EXPECT_EQ(run.ExitStatus, 3);
        const int count = expected.LastIndexAfterRow[30];
        if (vga) {
            EXPECT_EQ(run.Row(1).substr(0, 38),
                      Printf("Type:2x2 Cut:40 Colors:%3d Abort [Y/n]", count));
        } else {
            EXPECT_NE(
                run.Row(14).find(Printf("Type:2x2 Cut: 40 Colors: %d  ABORT ? [Y/n] ", count)),
                std::string::npos)
                << run.Row(14);
        }
    }
}

TEST(GenerationRun, ConfirmedAbortSavesNothingAndAsksAgain) {
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        const bool vga = adapter == host::Adapter::Vga;
        const std::string editor = vga ? LeaveEditor : "";
        TempDir dir;
        const Capture c = WriteCapture(dir, Xega);
        // Aborted once, then asked again: the parameters screen waits for the cutoff.
        auto stopped =
            RunCapture(dir, c, adapter, Parameters(40, 'A') + editor + "{idle 30}{Esc}Y");
        EXPECT_EQ(stopped.ExitStatus, 3);
        EXPECT_EQ(stopped.Machine->Mode(), host::VideoMode::Text);
        EXPECT_EQ(stopped.Row(14).substr(26, 26), "Match Cutoff   (01-99) -> ");
        EXPECT_FALSE(fs::exists(dir.Path() / "PIC.BLD"));
        EXPECT_FALSE(fs::exists(dir.Path() / "PIC.PLT"));

        // A second run after the abort starts from the source palette again, not from what the
        // aborted run had grown.
        TempDir dir2;
        const Capture c2 = WriteCapture(dir2, Xega);
        const ReferenceResult expected = ReferenceGeneration(c2.raster, c2.palette, 15, 25, 4);
        auto rerun = RunCapture(dir2, c2, adapter,
                                Parameters(40, 'A') + editor + "{idle 30}{Esc}Y" +
                                    Parameters(25, 'A') + editor + (vga ? EndAnswer('Y') : ""));
        EXPECT_EQ(rerun.ExitStatus, 3);
        EXPECT_EQ(ReadBytes(dir2.Path() / "PIC.BLD"), ExpectedBld(expected))
            << AdapterName(adapter);
        EXPECT_EQ(ReadBytes(dir2.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette));
    }
}

TEST(GenerationRun, RefusedAbortGoesOnWithoutLosingARow) {
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        const bool vga = adapter == host::Adapter::Vga;
        for (const char* answer : {"N", "{Enter}", "{Esc}"}) {
            TempDir dir;
            const Capture c = WriteCapture(dir, Vga);
            const ReferenceResult expected = ReferenceGeneration(c.raster, c.palette, 15, 40, 4);
            auto run = RunCapture(dir, c, adapter,
                                  Parameters(40, 'A') + (vga ? LeaveEditor : "") +
                                      "{idle 77}{Esc}" + answer + (vga ? EndAnswer('Y') : ""));
            EXPECT_EQ(run.ExitStatus, 3);
            EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), ExpectedBld(expected)) << answer;
            EXPECT_EQ(ReadBytes(dir.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette)) << answer;
        }
    }
}

TEST(GenerationRun, NAtTheEndDropsTheResultAndAnyOtherKeySaves) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Ega);
    const ReferenceResult expected = ReferenceGeneration(c.raster, c.palette, 15, 30, 9);
    auto dropped =
        RunCapture(dir, c, host::Adapter::Vga, Parameters(40, 'A') + LeaveEditor + EndAnswer('n'));
    EXPECT_EQ(dropped.ExitStatus, 3);
    EXPECT_EQ(dropped.Machine->Mode(), host::VideoMode::Text);
    EXPECT_EQ(dropped.Row(14).substr(26, 26), "Match Cutoff   (01-99) -> ");
    EXPECT_FALSE(fs::exists(dir.Path() / "PIC.BLD"));

    for (const char* key : {"{Enter}", "{Esc}", "y"}) {
        TempDir dir2;
        const Capture c2 = WriteCapture(dir2, Ega);
        auto saved = RunCapture(dir2, c2, host::Adapter::Vga,
                                Parameters(40, 'A') + LeaveEditor + EndAnswer('N') +
                                    Parameters(30, 'B') + LeaveEditor + "{await}" + key);
        EXPECT_EQ(saved.ExitStatus, 3);
        EXPECT_EQ(ReadBytes(dir2.Path() / "PIC.BLD"), ExpectedBld(expected)) << key;
        EXPECT_EQ(ReadBytes(dir2.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette)) << key;
    }
}

TEST(GenerationRun, EscAtTheConfirmationGoesToTheMainMenu) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Ega);
    auto run = RunCapture(dir, c, host::Adapter::Vga, "40{Enter}A{Enter}{Esc}");
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Row(9).substr(28, 22), "Select Input File Type");
    EXPECT_EQ(run.Beeps(), 0);
    EXPECT_EQ(run.Files->OpenHandleCount(), 0);  // the import's files are closed
}

TEST(GenerationRun, OtherKeysAtTheConfirmationBeepAndAskAgain) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Ega);
    auto run =
        RunCapture(dir, c, host::Adapter::Colour, "40{Enter}A{Enter}{Enter}5{Enter}B{Enter}n");
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Beeps(), 2);
    EXPECT_EQ(run.Session->Run.MatchCutoff, 5);
    EXPECT_EQ(run.Session->Run.Matrix, engine::BlockSize::ThreeByThree);
    // Asked a third time, from an empty screen.
    EXPECT_EQ(run.Row(14).substr(26, 26), "Match Cutoff   (01-99) -> ");
    EXPECT_EQ(run.Row(15).find_first_not_of(' '), std::string::npos);
}

// What is typed at the two prompts and what the screen then shows as the value in force.
TEST(GenerationRun, ParameterAnswersAreCorrectedAndShown) {
    struct Case {
        const char* cutoff;
        const char* matrix;
        int cutoffValue;
        int matrixValue;
        const char* answer;
    } cases[] = {
        {"0", "a", 40, 4, "A"},    {"", "", 40, 4, "A"},     {"-5", "3", 40, 4, "A"},
        {"100", "bb", 99, 4, "A"}, {"250", "B", 99, 9, "B"}, {"1", "b", 1, 9, "B"},
        {"99", "A", 99, 4, "A"},   {"40", " b", 40, 4, "A"}, {"7x", "b ", 7, 4, "A"},
    };
    for (const auto& tc : cases) {
        TempDir dir;
        const Capture c = WriteCapture(dir, Ega);
        auto run = RunCapture(dir, c, host::Adapter::Colour,
                              std::string(tc.cutoff) + "{Enter}" + tc.matrix + "{Enter}");
        EXPECT_EQ(run.ExitStatus, 3);
        EXPECT_EQ(run.Session->Run.MatchCutoff, tc.cutoffValue) << tc.cutoff;
        EXPECT_EQ(engine::PixelsPerBlock(run.Session->Run.Matrix), tc.matrixValue) << tc.matrix;
        const std::string cutoffLine = "Match Cutoff   (01-99) ->" + Printf(" %d", tc.cutoffValue);
        EXPECT_EQ(run.Row(14).substr(26),
                  cutoffLine + std::string(80 - 26 - cutoffLine.size(), ' '))
            << tc.cutoff;
        const std::string matrixLine = std::string("Matrix [A]-2x2 [B]-3x3 -> ") + tc.answer;
        EXPECT_EQ(run.Row(15).substr(26),
                  matrixLine + std::string(80 - 26 - matrixLine.size(), ' '))
            << tc.matrix;
        EXPECT_EQ(run.Machine->CellAt(14, 27).Attr, 15);
        EXPECT_EQ(run.Row(17).substr(28, 23), "Correct? [Y/n] or [Esc]");
    }
}

// ---- The palette step ----

TEST(GenerationRun, PreviewShowsTheCaptureInItsColours) {
    for (const CaptureKind& kind : {Ega, Vga}) {
        TempDir dir;
        const Capture c = WriteCapture(dir, kind);
        auto run =
            RunCapture(dir, c, host::Adapter::Vga, Parameters(40, 'A'));  // waits in the editor
        EXPECT_EQ(run.ExitStatus, 3);
        ASSERT_EQ(run.Machine->Mode(), host::VideoMode::Planar640x480);
        // Rows above the editor's text are the capture; a 350-row capture leaves the rest black.
        int wrong = 0;
        for (int y = 0; y < 352; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int want = y < kind.height ? c.raster.Bytes[y * 640 + x] : 0;
                wrong += run.Machine->PlanarPixel(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << kind.raster;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(run.Machine->Dac(i),
                      (host::Rgb6{c.palette[3 * i], c.palette[3 * i + 1], c.palette[3 * i + 2]}))
                << i;
        }
        EXPECT_EQ(run.Row(29).substr(6, 68),
                  "[SPC] Color  [Esc] Quit   [+] Increase RGB  [-] Decrease RGB  [U]ndo");
    }
}

// Red of colour 0 up twice, blue of colour 1 down once: the run works with the edited colours
// and the saved palette holds them.
TEST(GenerationRun, EditedColoursReachTheRunAndTheSavedPalette) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Vga);
    Palette edited = c.palette;
    edited[0] += 2;
    edited[5] -= 1;
    const ReferenceResult expected = ReferenceGeneration(c.raster, edited, 15, 40, 4);
    auto run = RunCapture(dir, c, host::Adapter::Vga,
                          Parameters(40, 'A') + "{await}++ b-{Esc}" + EndAnswer('Y'));
    EXPECT_EQ(run.ExitStatus, 3);
    const auto plt = ReadBytes(dir.Path() / "PIC.PLT");
    ASSERT_EQ(plt.size(), 784u);
    EXPECT_EQ(plt[7 + 0], c.palette[0] + 2);
    EXPECT_EQ(plt[7 + 5], c.palette[5] - 1);
    EXPECT_EQ(plt, ExpectedPlt(expected.Palette));
    EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), ExpectedBld(expected));
    EXPECT_EQ(run.Session->Source.Palette[0].Red, c.palette[0] + 2);
}

TEST(GenerationRun, EditedColoursStayForTheNextRunOfTheSameSource) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Ega);
    auto run =
        RunCapture(dir, c, host::Adapter::Vga,
                   Parameters(40, 'A') + "{await}+++{Esc}" + EndAnswer('N') + Parameters(40, 'A'));
    EXPECT_EQ(run.ExitStatus, 3);  // waiting in the editor of the second run
    ASSERT_EQ(run.Machine->Mode(), host::VideoMode::Planar640x480);
    EXPECT_EQ(run.Machine->Dac(0), (host::Rgb6{static_cast<std::uint8_t>(c.palette[0] + 3),
                                               c.palette[1], c.palette[2]}));
    EXPECT_EQ(run.Row(25).substr(34, 11), Printf("-> [R]ed %2d", c.palette[0] + 3));
}

// ---- Sources of fewer colours, and rows narrower and fewer than the picture ----

struct WorkImage {
    ReferenceRaster raster;
    Palette palette{};
};

// A work image as a GIF import leaves it: TEMP.RAW of 600-byte rows for a 640-wide picture,
// 400 rows stored of 480, eight colours in PaletteBuffer.
WorkImage WriteWorkImage(const TempDir& dir) {
    WorkImage w;
    std::vector<std::uint8_t> bytes = MakeRaster(600, 400, 3);
    for (auto& b : bytes) b %= 8;
    w.raster = {bytes, 600, 400, 640, 480};
    WriteBytes(dir.Path() / "TEMP.RAW", bytes);
    WriteEgaPlt(dir.Path());
    const std::uint8_t colours[8][3] = {{0, 0, 0},   {63, 0, 0},   {0, 63, 0},   {0, 0, 63},
                                        {63, 63, 0}, {20, 40, 60}, {10, 10, 10}, {50, 50, 50}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) w.palette[3 * i + k] = colours[i][k];
    return w;
}

void PrepareWorkImage(ui::Session& s, const TempDir& dir, const WorkImage& w,
                      host::Adapter adapter) {
    s.Display.NoVga = adapter != host::Adapter::Vga;
    s.Source.Dir = dir.Dir();
    s.WorkDisk.Path = dir.Dir();
    s.Source.Kind = 'G';
    s.Source.Format = ui::SourceFormat::WorkImage;
    s.Source.Path = dir.Dir() + "TEMP.RAW";
    s.Source.ImageWidth = 640;
    s.Source.ImageHeight = 480;
    s.Source.RowLength = 600;
    s.Source.RowCount = 400;
    s.Source.Colours = 8;
    s.Run.OutputName = "sub/OUT";
    std::copy(w.palette.begin(), w.palette.begin() + 24, s.Buffers.PaletteBuffer.begin());
    // Colours 8-15 of an earlier source stay where the new one does not reach.
    for (int i = 8; i < 16; ++i) s.Source.Palette[i].Red = 33;
    // Left over from an earlier use of the buffer; must not show in the picture.
    s.Buffers.LineBuffer.fill(5);
}

TEST(GenerationRun, EightColourSourceHoldsBackItsNinthEntry) {
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        const bool vga = adapter == host::Adapter::Vga;
        TempDir dir;
        fs::create_directory(dir.Path() / "sub");
        const WorkImage w = WriteWorkImage(dir);
        // With the 256-colour mode, the palette step fills entries 8-15 with grey; without it they
        // are what the DAC image held (zero in a fresh program).
        Palette start = w.palette;
        if (vga)
            for (int i = 8; i < 16; ++i) start[3 * i] = start[3 * i + 1] = start[3 * i + 2] = 48;
        const ReferenceResult expected = ReferenceGeneration(w.raster, start, 8, 40, 4);
        ASSERT_GT(expected.LastIndex, 9);
        Scenario scenario;
        scenario.Adapter = adapter;
        scenario.Keys = Parameters(40, 'A') + (vga ? LeaveEditor + EndAnswer('Y') : std::string());
        scenario.FirstStep = steps::Step::LoadSourcePalette;
        scenario.Prepare = [&](ui::Session& s) { PrepareWorkImage(s, dir, w, adapter); };
        auto run = RunScenario(dir.Path(), scenario);
        EXPECT_EQ(run.ExitStatus, 3);
        const auto bld = ReadBytes(dir.Path() / "sub" / "OUT.BLD");
        EXPECT_EQ(bld, ExpectedBld(expected)) << AdapterName(adapter);
        EXPECT_EQ(ReadBytes(dir.Path() / "sub" / "OUT.PLT"), ExpectedPlt(expected.Palette));
        // The first new colour goes to 9, past the reserved entry.
        EXPECT_NE(std::find(bld.begin() + 7, bld.end(), 9), bld.end());
        EXPECT_EQ(run.Session->Source.Palette[9].Red, vga ? 48 : 33);
    }
}

// Sixteen source colours, far from each other.
Palette SpreadPalette() {
    Palette palette{};
    for (int i = 0; i < 16; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i * 4);
        palette[3 * i + 1] = static_cast<std::uint8_t>(63 - i * 4);
        palette[3 * i + 2] = static_cast<std::uint8_t>(i * 13 % 64);
    }
    return palette;
}

// A work image of the raster's sizes as TEMP.RAW in dir, converted whole without the 256-colour
// mode to PIC.BLD and PIC.PLT.
ScenarioRun RunRaster(const TempDir& dir, const ReferenceRaster& raster, const Palette& palette,
                      char matrix) {
    WriteEgaPlt(dir.Path());
    WriteBytes(dir.Path() / "TEMP.RAW", raster.Bytes);
    Scenario scenario;
    scenario.Adapter = host::Adapter::Colour;
    scenario.Keys = Parameters(40, matrix);
    scenario.FirstStep = steps::Step::LoadSourcePalette;
    scenario.Prepare = [&](ui::Session& s) {
        s.Display.NoVga = true;
        s.Source.Dir = s.WorkDisk.Path = dir.Dir();
        s.Source.Kind = 'T';
        s.Source.Format = ui::SourceFormat::WorkImage;
        s.Source.Path = dir.Dir() + "TEMP.RAW";
        s.Source.ImageWidth = raster.ImageWidth;
        s.Source.RowLength = raster.RowLength;
        s.Source.ImageHeight = raster.ImageHeight;
        s.Source.RowCount = raster.RowCount;
        s.Source.Colours = 16;
        s.Run.OutputName = "PIC";
        std::copy(palette.begin(), palette.begin() + 48, s.Buffers.PaletteBuffer.begin());
    };
    return RunScenario(dir.Path(), scenario);
}

// Output column x starts at source column W * x / 320, truncated: widths other than 320 and
// 640 put some columns where rounding would not (500: 1.56 is column 1; 720: 4.5 is 4, 6.75
// is 6). A work image of that width, sixteen colours, converted whole.
TEST(GenerationRun, ColumnsOfOtherWidthsAreTruncated) {
    struct Case {
        int width;
        std::vector<std::pair<int, int>> columns;  // output column, first source column
    };
    const Case cases[] = {
        {500, {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {160, 250}, {319, 498}}},
        {720, {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {160, 360}, {319, 717}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TempDir dir;
        const ReferenceRaster raster{MakeRaster(c.width, 200, 11), c.width, 200, c.width, 200};
        const Palette palette = SpreadPalette();
        const ReferenceResult expected = ReferenceGeneration(raster, palette, 15, 40, 4);
        auto run = RunRaster(dir, raster, palette, 'A');
        for (const auto& [x, first] : c.columns) {
            EXPECT_EQ(run.Colour->ColumnTable[static_cast<std::size_t>(x)], first) << x;
        }
        EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), ExpectedBld(expected));
        EXPECT_EQ(ReadBytes(dir.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette));
    }
}

// Rows past a picture's last read its last row, as columns past its last column read that
// column: a picture lower than a block (one row with 2x2 blocks, one or two with 3x3) is not
// averaged with colour 0, and one of a single colour keeps it everywhere. Rows between an
// image's last row and the bottom of its screen are read as the raster holds them (zeros).
TEST(GenerationRun, PicturesLowerThanABlockRepeatTheirLastRow) {
    struct Case {
        const char* what;
        int rows, screenRows;
        char matrix;
        bool uniform;  // one colour throughout the stored rows
    };
    const Case cases[] = {
        {"one row, 2x2", 1, 1, 'A', true},
        {"one row, 3x3", 1, 1, 'B', true},
        {"two rows, 3x3", 2, 2, 'B', true},
        {"two rows of many colours, 3x3", 2, 2, 'B', false},
        {"one row of many colours, 2x2", 1, 1, 'A', false},
        {"an image above zero rows of its screen", 8, 16, 'B', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        constexpr int Width = 64;
        std::vector<std::uint8_t> bytes = MakeRaster(Width, c.rows, 5);
        if (c.uniform) std::fill(bytes.begin(), bytes.end(), 9);
        bytes.resize(static_cast<std::size_t>(Width) * c.screenRows, 0);  // pre-sized as imported
        const ReferenceRaster raster{bytes, Width, c.rows, Width, c.screenRows};
        const int matrix = c.matrix == 'B' ? 9 : 4;
        const ReferenceResult expected =
            ReferenceGeneration(raster, SpreadPalette(), 15, 40, matrix);
        const auto run = RunRaster(dir, raster, SpreadPalette(), c.matrix);
        EXPECT_EQ(run.ExitStatus, 3);
        const auto bld = ReadBytes(dir.Path() / "PIC.BLD");
        EXPECT_EQ(bld, ExpectedBld(expected));
        EXPECT_EQ(ReadBytes(dir.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette));
        if (!c.uniform) continue;
        const auto nines = std::count(bld.begin() + 7, bld.end(), 9);
        if (c.screenRows == c.rows) {
            EXPECT_EQ(nines, 64000);
            EXPECT_EQ(run.Session->Run.LastIndex, 15);
        } else {
            EXPECT_LT(nines, 64000);  // the zero rows below the image are averaged in
        }
    }
}

TEST(GenerationRun, SixteenColoursWithNothingNewShowFifteen) {
    TempDir dir;
    Capture c = WriteCapture(dir, Xega);
    // Stripes 40 pixels wide of colours 0-14: every block matches a source colour exactly.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            c.raster.Bytes[y * 640 + x] = static_cast<std::uint8_t>(x / 40 % 15);
    WriteBytes(dir.Path() / Xega.raster, c.raster.Bytes);
    auto run = RunCapture(dir, c, host::Adapter::Vga, Parameters(40, 'A') + LeaveEditor);
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Row(1).substr(0, 37), " 15 Colors Used.  Save and Exit [Y/n]");
    const auto& picture = run.Session->Buffers.ImageBuffer;
    EXPECT_EQ(*std::max_element(picture.begin(), picture.begin() + 64000), 14);
}

// ---- Failures ----

TEST(GenerationRun, WorkFileThatWillNotOpenEndsOnTheFileErrorPath) {
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour}) {
        TempDir dir;
        const Capture c = WriteCapture(dir, Ega);
        fs::remove(dir.Path() / Ega.raster);
        auto run = RunCapture(dir, c, adapter, Parameters(40, 'A') + "{Esc}");
        EXPECT_EQ(run.ExitStatus, 1);
        EXPECT_EQ(run.Machine->Mode(), host::VideoMode::Text);
        EXPECT_NE(run.Row(14).find(" Path or File not found. "), std::string::npos) << run.Row(14);
        EXPECT_FALSE(fs::exists(dir.Path() / "PIC.BLD"));
    }
}

TEST(GenerationRun, PictureFileThatCannotBeWrittenLeavesNoPalette) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Ega);
    Scenario scenario;
    scenario.Adapter = host::Adapter::Colour;
    scenario.Keys = Parameters(40, 'A');
    scenario.FirstStep = steps::Step::LoadSourcePalette;
    scenario.Prepare = [&](ui::Session& s) {
        PrepareCapture(s, c, host::Adapter::Colour);
        s.Files.InjectFault(host::FaultOp::Write, 1, ENOSPC);
    };
    auto run = RunScenario(dir.Path(), scenario);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Row(14).find(" Drive/Directory FULL ! "), std::string::npos) << run.Row(14);
    EXPECT_FALSE(fs::exists(dir.Path() / "PIC.PLT"));
}

// ---- From the main menu ----

// The whole way: E, the picker's first cell, output name, parameters; Esc stops the preview,
// Esc leaves the editor.
TEST(GenerationRun, CaptureFromTheMainMenuToTheSavedFiles) {
    for (host::Adapter adapter : {host::Adapter::Vga, host::Adapter::Colour, host::Adapter::Mono}) {
        const bool vga = adapter == host::Adapter::Vga;
        for (const CaptureKind& kind : {Ega, Vga}) {
            TempDir dir;
            const Capture c = WriteCapture(dir, kind, 11);
            const ReferenceResult expected = ReferenceGeneration(c.raster, c.palette, 15, 40, 4);
            Scenario scenario;
            scenario.Adapter = adapter;
            scenario.Keys = std::string(" ") + kind.key + "{Enter}PIC{Enter}40{Enter}A{Enter}Y" +
                            (vga ? "{Esc}{Esc}{await}Y" : "");
            auto run = RunScenario(dir.Path(), scenario);
            EXPECT_EQ(run.ExitStatus, 3);
            EXPECT_EQ(run.Session->Run.OutputName, "PIC");
            EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), ExpectedBld(expected))
                << kind.raster << " " << AdapterName(adapter);
            EXPECT_EQ(ReadBytes(dir.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette));
        }
    }
}

// One script for captures of 350 and 480 rows: {await} hands the keys after the preview and
// after the passes to the prompts that wait for them, however many rows were polled before.
TEST(GenerationRun, OneAwaitScriptConvertsEveryCaptureKind) {
    for (const CaptureKind& kind : {Ega, Xega, Vga}) {
        TempDir dir;
        const Capture c = WriteCapture(dir, kind, 5);
        const ReferenceResult expected = ReferenceGeneration(c.raster, c.palette, 15, 40, 4);
        Scenario scenario;
        scenario.Keys = std::string(" ") + kind.key +
                        "{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}YQn";
        auto run = RunScenario(dir.Path(), scenario);
        EXPECT_EQ(run.ExitStatus, 0) << kind.raster << "\n" << run.Screen();
        EXPECT_EQ(ReadBytes(dir.Path() / "PIC.BLD"), ExpectedBld(expected)) << kind.raster;
        EXPECT_EQ(ReadBytes(dir.Path() / "PIC.PLT"), ExpectedPlt(expected.Palette));
    }
}

TEST(GenerationRun, PreviewStoppedByEscShowsOnlyItsFirstRow) {
    TempDir dir;
    const Capture c = WriteCapture(dir, Xega);
    Scenario scenario;
    scenario.Keys = " X{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}";  // then waits in the editor
    auto run = RunScenario(dir.Path(), scenario);
    EXPECT_EQ(run.ExitStatus, 3);
    ASSERT_EQ(run.Machine->Mode(), host::VideoMode::Planar640x480);
    int row0 = 0, below = 0;
    for (int x = 0; x < 640; ++x) row0 += run.Machine->PlanarPixel(x, 0) == c.raster.Bytes[x];
    for (int y = 1; y < 352; ++y)
        for (int x = 0; x < 640; ++x) below += run.Machine->PlanarPixel(x, y) != 0;
    EXPECT_EQ(row0, 640);
    EXPECT_EQ(below, 0);
}

// ---- Rules of the run set-up ----

struct Machinery : testing_support::HeadlessSession {
    Machinery() : HeadlessSession(host::Adapter::Colour) {}
};

TEST(GenerationRunRules, PromptColourIsTheBrightestSourceColour) {
    struct Case {
        int colours;
        std::vector<std::array<int, 3>> rgb;
        int previous;
        int expected;
    } cases[] = {
        {2, {{63, 63, 63}, {0, 0, 0}}, 0, 2},   // light first colour: reserved entry
        {2, {{51, 50, 50}, {0, 0, 0}}, 0, 2},   // 151 is light
        {2, {{50, 50, 50}, {60, 0, 0}}, 0, 0},  // 150 is not; 0 is brightest
        {2, {{20, 20, 20}, {63, 63, 63}}, 0, 1},
        {8,
         {{1, 0, 0},
          {0, 0, 9},
          {0, 0, 0},
          {30, 0, 0},
          {0, 0, 0},
          {10, 10, 10},
          {0, 0, 0},
          {0, 0, 0}},
         0,
         5},
        {8,
         {{0, 0, 0},
          {0, 0, 0},
          {0, 0, 0},
          {10, 10, 10},
          {0, 0, 0},
          {10, 10, 10},
          {0, 2, 0},
          {0, 0, 0}},
         0,
         5},
        {4, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 6, 6},  // all black: kept
        {16, {{63, 63, 63}}, 3, 0},
    };
    for (const auto& tc : cases) {
        Machinery mc;
        ui::Session& s = mc.Session;
        s.Source.Colours = tc.colours;
        s.Run.PromptColour = tc.previous;
        for (std::size_t i = 0; i < tc.rgb.size(); ++i) {
            s.Source.Palette[i].Red = tc.rgb[i][0];
            s.Source.Palette[i].Green = tc.rgb[i][1];
            s.Source.Palette[i].Blue = tc.rgb[i][2];
        }
        steps::ChoosePromptColour(s.Source, s.Run);
        EXPECT_EQ(s.Run.PromptColour, tc.expected)
            << tc.colours << " colours, first " << tc.rgb[0][0];
    }
}

TEST(GenerationRunRules, LastIndexStartsBelowOrAtTheReservedEntry) {
    EXPECT_EQ(steps::StartingLastIndex(16), 15);
    EXPECT_EQ(steps::StartingLastIndex(8), 8);
    EXPECT_EQ(steps::StartingLastIndex(2), 2);
}

}  // namespace
