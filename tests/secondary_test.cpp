#include "steps/secondary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/colour_engine.h"
#include "formats/renderings.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/host_exit.h"
#include "host/key_script.h"
#include "host/machine.h"
#include "steps/generation_pass.h"
#include "support/reference_engine.h"
#include "support/scenario.h"

namespace {

using testing_support::ReadBytes;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// A keyboard of its own (a key script for waits and polls alike), so that every poll of a
// rendering reaches the backend: each one records the progress band, each wait the screen.
class RecordingBackend : public host::HeadlessBackend {
  public:
    explicit RecordingBackend(host::Adapter adapter = host::Adapter::Vga)
        : HeadlessBackend(adapter) {}
    void SetKeys(const std::string& keys) { keys_ = host::KeyScript::Parse(keys); }

    host::Key WaitKey(host::Machine& m) override {
        screens.push_back(Snapshot(m));
        if (auto key = keys_.Take()) return *key;
        throw host::ScriptExhausted();
    }

    std::optional<host::Key> PollKey(host::Machine& m) override {
        std::string band;
        for (int col = 19; col <= 60; ++col) band += static_cast<char>(m.CellAt(14, col).Ch);
        progress.push_back(band);
        progressAttr.push_back(m.CellAt(14, 19).Attr);
        if (onPoll) onPoll(static_cast<int>(progress.size()));
        return keys_.Poll();
    }

    void PaceWork(host::Machine&, std::chrono::microseconds share) override {
        paces.push_back({share, progress.size()});
    }
    struct Pace {
        std::chrono::microseconds share;
        std::size_t pollsBefore;
    };
    std::vector<Pace> paces;

    struct Screen {
        host::VideoMode mode;
        std::vector<std::string> rows;  // 1-based: rows[0] unused
        std::vector<std::vector<std::uint8_t>> attrs;
    };
    static Screen Snapshot(const host::Machine& m) {
        Screen s{m.Mode(), std::vector<std::string>(26),
                 std::vector<std::vector<std::uint8_t>>(26)};
        if (m.Mode() != host::VideoMode::Text) return s;
        for (int row = 1; row <= 25; ++row) {
            s.attrs[row].resize(81);
            for (int col = 1; col <= 80; ++col) {
                s.rows[row] += static_cast<char>(m.CellAt(row, col).Ch);
                s.attrs[row][col] = m.CellAt(row, col).Attr;
            }
        }
        return s;
    }

    std::vector<std::string> progress;  // columns 19-60 of row 14 at each poll
    std::vector<std::uint8_t> progressAttr;
    std::vector<Screen> screens;  // the text screen at each wait
    std::function<void(int)> onPoll;

  private:
    host::KeyScript keys_;
};

// ---- Source pictures ----

struct Capture {
    std::string name;
    int width, height;
    std::vector<std::uint8_t> pixels;
};

// A capture whose pixel (x, y) has the colour colourAt(x, y).
Capture Painted(std::string name, int width, int height, int (*colourAt)(int x, int y)) {
    Capture c{std::move(name), width, height, {}};
    c.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            c.pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(colourAt(x, y));
        }
    }
    return c;
}

// Rectangles of the 16 colours: blocks on their edges mix two or four colours, so renderings
// add colours without filling the palette.
Capture Tiles(std::string name, int width, int height) {
    return Painted(std::move(name), width, height,
                   [](int x, int y) { return (x / 37 + (y / 23) * 5) % 16; });
}

// Stripes four columns wide: the 320x200 run's blocks (at even columns) never straddle two
// stripes, blocks at odd columns do.
Capture Stripes(std::string name, int width, int height) {
    return Painted(std::move(name), width, height, [](int x, int) { return x / 4 % 16; });
}

// Every row differs from the ones beside it, so a block that starts one row off averages
// other colours.
Capture RowBands(std::string name, int width, int height) {
    return Painted(std::move(name), width, height,
                   [](int x, int y) { return (x / 37 + y * 7) % 16; });
}

Capture Noise(std::string name, int width, int height) {
    Capture c{std::move(name), width, height, {}};
    std::mt19937 rng(12345);
    c.pixels.resize(static_cast<std::size_t>(width) * height);
    for (auto& p : c.pixels) p = static_cast<std::uint8_t>(rng() % 16);
    return c;
}

// Tiles whose rows carry their own number (0-based) in base 16 in their first three pixels,
// so the line window shows which source row a rendering read.
Capture RowNumbered(std::string name, int width, int height) {
    Capture c = Tiles(std::move(name), width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = c.pixels.data() + static_cast<std::size_t>(y) * width;
        row[0] = static_cast<std::uint8_t>(y / 256);
        row[1] = static_cast<std::uint8_t>(y / 16 % 16);
        row[2] = static_cast<std::uint8_t>(y % 16);
    }
    return c;
}

const Capture& Ega350() {
    static const Capture c = Tiles("EGA350SC.001", 640, 350);
    return c;
}
const Capture& Vga480() {
    static const Capture c = Tiles("VGA480SC.001", 640, 480);
    return c;
}

// Source colours, then the colours the 320x200 run added before the secondary step.
constexpr std::array<Rgb, 16> SourceColours = {{{0, 0, 0},
                                                {0, 0, 42},
                                                {0, 42, 0},
                                                {0, 42, 42},
                                                {42, 0, 0},
                                                {42, 0, 42},
                                                {42, 21, 0},
                                                {42, 42, 42},
                                                {21, 21, 21},
                                                {21, 21, 63},
                                                {21, 63, 21},
                                                {21, 63, 63},
                                                {63, 21, 21},
                                                {63, 21, 63},
                                                {63, 63, 21},
                                                {63, 63, 63}}};
constexpr std::array<Rgb, 4> EarlierRun = {{{10, 20, 30}, {33, 11, 5}, {50, 50, 2}, {7, 7, 60}}};
constexpr int EarlierLastIndex = 15 + static_cast<int>(EarlierRun.size());
// Entry 255 of the engine holds something other than white before the step.
constexpr Rgb Leftover255{1, 2, 3};
constexpr std::uint8_t PaletteTail[9] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};

std::array<Rgb, 256> StartPalette() {
    std::array<Rgb, 256> pal{};
    for (int i = 0; i < 16; ++i) pal[i] = SourceColours[i];
    for (std::size_t i = 0; i < EarlierRun.size(); ++i) pal[16 + i] = EarlierRun[i];
    pal[255] = Leftover255;
    return pal;
}

// ---- The secondary rendering computed with the tests' reference engine ----

struct Model {
    std::array<Rgb, 256> pal = StartPalette();
    int last = EarlierLastIndex;
    int matrix = 4;
    int cutoff = 40;
    std::string label = "Type:2x2 ";
};

struct ModelRun {
    std::vector<std::uint8_t> raster;
    std::vector<std::string> progress;
    std::vector<int> columns;
};

// Renders rows 0 .. rowsDone-1 (all of them by default) of an outW x outH picture, going on
// from the model's palette and leaving it as the run leaves the engine's.
ModelRun Render(Model& model, const Capture& src, int outW, int outH, int rowsDone = -1) {
    if (rowsDone < 0) rowsDone = outH;
    std::array<std::uint8_t, 768> table{};
    for (int i = 0; i < 256; ++i) {
        table[3 * i] = static_cast<std::uint8_t>(model.pal[i].r);
        table[3 * i + 1] = static_cast<std::uint8_t>(model.pal[i].g);
        table[3 * i + 2] = static_cast<std::uint8_t>(model.pal[i].b);
    }
    // A new engine per run: its line slots start empty, as the program clears its window.
    testing_support::ReferenceEngine engine(table, model.last, model.cutoff, model.matrix,
                                            src.width);
    const testing_support::ReferenceRaster raster{src.pixels, src.width, src.height, src.width,
                                                  src.height};
    ModelRun out;
    for (int x = 0; x < outW; ++x) out.columns.push_back(src.width * x / (outW - 1));
    // At the source's width the last pixel is not converted: it repeats its neighbour.
    const int converted = src.width == outW ? outW - 1 : outW;
    const std::vector<int> convertedColumns(out.columns.begin(), out.columns.begin() + converted);
    std::vector<std::uint8_t> row(outW);
    for (int y = 0; y < rowsDone; ++y) {
        engine.ReadWindow(raster, testing_support::ReferenceRecord(src.height, src.height,
                                                                   model.matrix, y, outH));
        engine.ConvertRow(convertedColumns, row.data());
        if (converted < outW) row[converted] = row[converted - 1];
        out.raster.insert(out.raster.end(), row.begin(), row.end());
        char line[64];
        std::snprintf(line, sizeof line, "Cut:%2d Colors:%3d Lines to Go:%3d", model.cutoff,
                      engine.LastIndex(), outH - y);
        out.progress.push_back(model.label + line);
    }
    model.last = engine.LastIndex();
    for (int i = 0; i < 256; ++i) {
        const auto& p = engine.Palette();
        model.pal[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
    }
    return out;
}

// MVGASCRN.PLT as the viewer gets it.
std::vector<std::uint8_t> ExpectedPlt(const Model& model) {
    std::vector<std::uint8_t> bytes = {0xFD, 0, 0, 0, 0, 0x09, 0x03};
    for (int i = 0; i < 256; ++i) {
        Rgb c = model.pal[i];
        if (i == 255 && model.last < 255) c = {63, 63, 63};
        bytes.push_back(static_cast<std::uint8_t>(c.r));
        bytes.push_back(static_cast<std::uint8_t>(c.g));
        bytes.push_back(static_cast<std::uint8_t>(c.b));
    }
    bytes.insert(bytes.end(), std::begin(PaletteTail), std::end(PaletteTail));
    return bytes;
}

// Every rendering of the menu, as the program's table has them.
struct ModeCase {
    char key;
    int width, height;
    long fileSize;
};
const std::vector<ModeCase>& Modes() {
    static const std::vector<ModeCase> modes = [] {
        std::vector<ModeCase> all;
        for (const formats::Rendering& r : formats::Renderings) {
            all.push_back({r.Key, r.Width, r.Height, static_cast<long>(r.Width) * r.Height});
        }
        return all;
    }();
    return modes;
}

const ModeCase& ModeOf(char key) {
    for (const auto& m : Modes())
        if (m.key == key) return m;
    throw std::logic_error("no such mode");
}

// Polls find no key while a rendering runs; the quit routine's question then gets N.
constexpr char ThenNoToQuit[] = "{await}n";

// ---- The program, entered at the secondary menu with the state a saved 320x200 run leaves ----

class Secondary : public ::testing::Test {
  public:
    TempDir dir;
    RecordingBackend backend;
    host::Machine machine{backend};
    host::DosFiles files;
    ui::Session session{machine, files};
    std::unique_ptr<steps::ColourRun> colour = std::make_unique<steps::ColourRun>();
    int exitStatus = -1;

    void Prepare(const Capture& src, int matrix = 4, int cutoff = 40) {
        WriteBytes(dir.Path() / src.name, src.pixels);
        ui::Source& source = session.Source;
        source.Dir = session.WorkDisk.Path = dir.Dir();
        source.Path = dir.Dir() + src.name;
        source.ImageWidth = source.RowLength = src.width;
        source.ImageHeight = source.RowCount = src.height;
        source.Colours = 16;
        auto& run = session.Run;
        run.Matrix = static_cast<engine::BlockSize>(matrix);
        run.MatchCutoff = cutoff;
        run.TypeLabel = matrix == 9 ? "Type:3x3 " : "Type:2x2 ";
        run.LastIndex = EarlierLastIndex;
        const auto pal = StartPalette();
        for (int i = 0; i < 256; ++i) {
            session.Buffers.DacImage[3 * i] = static_cast<std::uint8_t>(pal[i].r);
            session.Buffers.DacImage[3 * i + 1] = static_cast<std::uint8_t>(pal[i].g);
            session.Buffers.DacImage[3 * i + 2] = static_cast<std::uint8_t>(pal[i].b);
        }
        colour->Engine.LoadPaletteTables(session.Buffers.DacImage);
        // What earlier steps leave in the shared buffers must not reach the raster.
        session.Buffers.ImageBuffer.fill(0xEE);
        session.Buffers.LineBuffer.fill(5);
        std::copy(std::begin(PaletteTail), std::end(PaletteTail),
                  session.Buffers.PaletteBuffer.begin() + 768);
        machine.SetPacing(false);
        machine.SetMode(host::VideoMode::Linear320x200);
    }

    Model ModelFor(int matrix = 4, int cutoff = 40) const {
        Model m;
        m.matrix = matrix;
        m.cutoff = cutoff;
        m.label = matrix == 9 ? "Type:3x3 " : "Type:2x2 ";
        return m;
    }

    // From the secondary menu; Step::Exit runs the whole program from its start-up.
    void Run(const std::string& keys, steps::Step first = steps::Step::SecondaryMenu) {
        backend.SetKeys(keys);
        ScopedChdir here(dir.Path());
        exitStatus = ui::StatusCode(app::RunToExitFrom(session, *colour, first));
    }

    // Runs as Run does and returns the source record (from 1) each output row started at, read
    // from the line window at the poll that follows the row.
    std::vector<int> RunRecordingRows(const std::string& keys) {
        std::vector<int> records;
        backend.onPoll = [&](int) {
            const std::uint8_t* first = session.Buffers.LineBuffer.data();
            records.push_back(first[0] * 256 + first[1] * 16 + first[2] + 1);
        };
        Run(keys);
        backend.onPoll = nullptr;
        return records;
    }

    fs::path Raw() const { return dir.Path() / "MVGASCRN.RAW"; }
    fs::path Plt() const { return dir.Path() / "MVGASCRN.PLT"; }
    std::string LastScreenRow(int row) const { return backend.screens.back().rows[row]; }
};

// ---- The menu ----

TEST_F(Secondary, MenuShowsItsOptionsAndBeepsAtOtherKeys) {
    Prepare(Ega350());
    Run("x1{F1}{Esc}qn");
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(machine.BeepCount(), 4);
    ASSERT_EQ(backend.screens.size(), 6u);  // five menus, then the quit routine's question
    for (int i = 0; i < 5; ++i) {
        const auto& s = backend.screens[i];
        ASSERT_EQ(s.mode, host::VideoMode::Text);
        EXPECT_NE(s.rows[2].find("HUEWARP v4.0"), std::string::npos);
        EXPECT_EQ(s.rows[10].substr(20, 38), "Secondary MVGA/SVGA Processing Options");
        EXPECT_EQ(s.attrs[10][21], 10);
        // One line a rendering from row 12, centred; the first six exactly as they always were.
        const char* firstSix[] = {"[A] - MVGA 320x400x256", "[B] - MVGA 360x480x256",
                                  "[C] - SVGA 640x350x256", "[D] - SVGA 640x400x256",
                                  "[E] - SVGA 640x480x256", "[F] - SVGA 800x600x256"};
        int row = 12;
        for (const formats::Rendering& r : formats::Renderings) {
            const std::string item = std::string("[") + r.Key + "] - " + std::string(r.Label) +
                                     " " + std::to_string(r.Width) + "x" +
                                     std::to_string(r.Height) + "x256";
            if (row < 18) {
                EXPECT_EQ(item, firstSix[row - 12]);
            }
            const int col = 40 - static_cast<int>(item.size()) / 2;
            EXPECT_EQ(s.rows[row].substr(static_cast<std::size_t>(col - 1), item.size()), item);
            EXPECT_EQ(s.attrs[row][col], 15);
            ++row;
        }
        const int quitRow = row + 1;
        EXPECT_EQ(s.rows[quitRow].substr(27, 24), " [Q]uit" + std::string(17, ' '));
        EXPECT_EQ(s.attrs[quitRow][29], 10);
        std::vector<int> blanks = {9, 11, row};
        for (int below = quitRow + 1; below <= 22; ++below) blanks.push_back(below);
        for (int blank : blanks) {
            EXPECT_EQ(s.rows[blank].substr(1, 78), std::string(78, ' ')) << blank;
        }
    }
    EXPECT_NE(LastScreenRow(14).find("Delete TEMP files ? [Y/n]"), std::string::npos);
    EXPECT_FALSE(fs::exists(Raw()));
    EXPECT_FALSE(session.Run.SecondaryStarted);
}

TEST(SecondaryModes, KeysChooseEveryRendering) {
    for (const auto& mode : Modes()) {
        for (char key : {mode.key, static_cast<char>(mode.key + 32)}) {
            const formats::Rendering* chosen = steps::SecondaryModeFor(host::Key::Char(key));
            ASSERT_NE(chosen, nullptr) << key;
            EXPECT_EQ(chosen->Width, mode.width);
            EXPECT_EQ(chosen->Height, mode.height);
        }
    }
    // The extended key whose scan code is the letter's own code chooses nothing.
    for (host::Key key : {host::Key::Char('Q'), host::Key::Char(27), host::Key::Char('A' - 1),
                          host::Key::ExtendedScan(static_cast<std::uint8_t>('A')),
                          host::Key::ExtendedScan(static_cast<std::uint8_t>(host::keys::F1 + 2))}) {
        EXPECT_EQ(steps::SecondaryModeFor(key), nullptr);
    }
}

// A rendering wider than the column table, or one column wide (its last column would divide
// by zero), is refused before anything is opened or written.
TEST_F(Secondary, ARenderingTheColumnTableCannotHoldIsRefused) {
    for (const int width : {engine::ColumnTableSize + 1, 1}) {
        SCOPED_TRACE(width);
        Prepare(Ega350());
        const formats::Rendering refused{'Z', "SVGA", width, 10};
        ScopedChdir here(dir.Path());
        EXPECT_THROW(
            steps::SecondaryRun(machine, files, session.Display, session.Source, session.Run,
                                session.Buffers, session.Report, *colour, refused),
            std::length_error);
        EXPECT_FALSE(fs::exists(Raw()));
        EXPECT_EQ(files.OpenHandleCount(), 0);
        EXPECT_TRUE(session.Report.Written.empty());
    }
}

// ---- Every rendering from both capture sizes ----

struct RenderCase {
    const Capture* (*source)();
    char key;
    int matrix;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const RenderCase& c, std::ostream* out) {
    *out << c.key << " from " << c.source()->name << ", matrix " << c.matrix;
}

const Capture* EgaSource() {
    return &Ega350();
}
const Capture* VgaSource() {
    return &Vga480();
}
// 200 rows: [B]'s row 479 scales to 199.58, which rounds to the row count itself.
const Capture* LowSource() {
    static const Capture c = RowBands("LOW200.RAW", 640, 200);
    return &c;
}
// 480 rows that all differ: [C]'s last row starts its 3x3 blocks at the last row but one, so
// their third row is past the picture and reads the last row (not the row an earlier block
// left in that slot).
const Capture* BandsSource() {
    static const Capture c = RowBands("BANDS480.RAW", 640, 480);
    return &c;
}

class SecondaryRendering : public Secondary, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(SecondaryRendering, RasterPaletteAndProgressMatchTheModel) {
    const RenderCase& c = GetParam();
    const Capture& src = *c.source();
    const ModeCase& mode = ModeOf(c.key);
    Prepare(src, c.matrix);
    // Lower case is taken like upper case.
    Run(std::string(1, static_cast<char>(c.key + 32)) + ThenNoToQuit);
    ASSERT_EQ(exitStatus, 0);
    EXPECT_EQ(machine.BeepCount(), 0);
    EXPECT_TRUE(session.Run.SecondaryStarted);

    Model model = ModelFor(c.matrix);
    const ModelRun expected = Render(model, src, mode.width, mode.height);
    // The tiles must make the rendering grow the palette without filling it.
    ASSERT_GT(model.last, EarlierLastIndex);
    ASSERT_LT(model.last, 255);

    const auto raw = ReadBytes(Raw());
    ASSERT_EQ(static_cast<long>(raw.size()), mode.fileSize);
    EXPECT_TRUE(raw == expected.raster) << "raster differs from the model";
    const auto plt = ReadBytes(Plt());
    ASSERT_EQ(plt.size(), 784u);
    EXPECT_EQ(plt, ExpectedPlt(model));
    EXPECT_EQ(session.Run.LastIndex, model.last);

    // The earlier colours are kept; the new ones exist only in this palette file.
    for (int i = 0; i <= EarlierLastIndex; ++i) {
        const Rgb fromFile{plt[7 + 3 * i], plt[8 + 3 * i], plt[9 + 3 * i]};
        EXPECT_EQ(fromFile, StartPalette()[i]) << i;
    }
    EXPECT_EQ((Rgb{plt[7 + 765], plt[8 + 765], plt[9 + 765]}), (Rgb{63, 63, 63}));

    // One progress line per row, green, from the full height down to 1.
    ASSERT_EQ(backend.progress.size(), static_cast<std::size_t>(mode.height));
    EXPECT_EQ(backend.progress, expected.progress);
    EXPECT_EQ(backend.progress.front().substr(27), "Lines to Go:" + std::to_string(mode.height));
    EXPECT_EQ(backend.progress.back().substr(27), "Lines to Go:  1");
    EXPECT_EQ(backend.progressAttr.front(), 10);

    // Every output column's block start, the last one at the source width.
    for (int x = 0; x < mode.width; ++x) {
        ASSERT_EQ(colour->ColumnTable[x], expected.columns[x]) << x;
    }
    EXPECT_EQ(colour->ColumnTable[mode.width - 1], src.width);
    EXPECT_EQ(colour->Engine.Column(mode.width - 1), src.width);

    EXPECT_EQ(files.OpenHandleCount(), 0);
    EXPECT_NE(LastScreenRow(14).find("Delete TEMP files ? [Y/n]"), std::string::npos);
}

std::string RenderCaseName(const ::testing::TestParamInfo<RenderCase>& info) {
    const Capture& src = *info.param.source();
    return std::string(1, info.param.key) + "_" + std::to_string(src.height) + "_matrix" +
           std::to_string(info.param.matrix) + (src.name.rfind("BANDS", 0) == 0 ? "_bands" : "");
}

// Each rendering from both capture sizes, the block sizes alternating; and from 200 rows.
std::vector<RenderCase> AllRenderCases() {
    std::vector<RenderCase> cases;
    int k = 0;
    for (const formats::Rendering& r : formats::Renderings) {
        cases.push_back({EgaSource, r.Key, k % 2 == 0 ? 4 : 9});
        cases.push_back({VgaSource, r.Key, k % 2 == 0 ? 9 : 4});
        ++k;
    }
    for (const RenderCase low : {RenderCase{LowSource, 'B', 4}, RenderCase{LowSource, 'B', 9},
                                 RenderCase{LowSource, 'E', 4}, RenderCase{LowSource, 'F', 9},
                                 RenderCase{BandsSource, 'C', 9}}) {
        cases.push_back(low);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllModes, SecondaryRendering, ::testing::ValuesIn(AllRenderCases()),
                         RenderCaseName);

// ---- Geometry ----

TEST_F(Secondary, MvgaFromEgaCaptureColumnsAndRows) {
    Prepare(RowNumbered("EGA350SC.001", 640, 350));
    const std::vector<int> records = RunRecordingRows(std::string("A") + ThenNoToQuit);
    ASSERT_EQ(exitStatus, 0);
    const std::pair<int, int> columns[] = {{0, 0},     {1, 2},     {159, 318},
                                           {160, 321}, {318, 637}, {319, 640}};
    for (auto [x, first] : columns) EXPECT_EQ(colour->ColumnTable[x], first) << x;
    ASSERT_EQ(records.size(), 400u);
    const std::pair<int, int> rows[] = {{0, 1}, {1, 1}, {2, 2}, {399, 349}};
    for (auto [y, record] : rows) EXPECT_EQ(records[y], record) << y;
    for (int y = 0; y < 400; ++y) {
        ASSERT_EQ(records[y], testing_support::ReferenceRecord(350, 350, 4, y, 400)) << y;
    }
}

// A row that scales exactly to the row count is kept inside the stored rows like the ones past
// it: [B] from 200 rows, row 479 (199.58, rounded to 200).
TEST_F(Secondary, RowOnTheRowCountReadsTheLastWholeBlock) {
    Prepare(RowNumbered("LOW200.RAW", 640, 200), 4);
    const std::vector<int> records = RunRecordingRows(std::string("B") + ThenNoToQuit);
    ASSERT_EQ(exitStatus, 0);
    ASSERT_EQ(records.size(), 480u);
    EXPECT_EQ(records[478], 199);  // 199.17
    EXPECT_EQ(records[479], 199);  // 199.58: on the row count, one row back for 2x2 blocks
}

TEST_F(Secondary, RowOnTheRowCountReadsTheLastWholeBlockOf3x3) {
    Prepare(RowNumbered("LOW200.RAW", 640, 200), 9);
    const std::vector<int> records = RunRecordingRows(std::string("B") + ThenNoToQuit);
    ASSERT_EQ(exitStatus, 0);
    ASSERT_EQ(records.size(), 480u);
    EXPECT_EQ(records[478], 199);
    EXPECT_EQ(records[479], 198);  // two rows back for 3x3 blocks
}

// A picture lower than a block repeats its last row below it, as the right edge repeats the
// last column: a picture of one colour stays that colour everywhere, with either block.
TEST_F(Secondary, PicturesLowerThanABlockRepeatTheirLastRow) {
    for (const int height : {1, 2}) {
        for (const int matrix : {4, 9}) {
            SCOPED_TRACE(std::to_string(height) + " rows, matrix " + std::to_string(matrix));
            const Capture uniform = Painted("FLAT.RAW", 640, height, [](int, int) { return 9; });
            Prepare(uniform, matrix);
            Run(std::string("D") + ThenNoToQuit);
            ASSERT_EQ(exitStatus, 0);
            const auto raw = ReadBytes(Raw());
            ASSERT_EQ(raw.size(), 640u * 400u);
            EXPECT_EQ(std::count(raw.begin(), raw.end(), raw.front()), 640 * 400);
            Model flat = ModelFor(matrix);
            EXPECT_TRUE(raw == Render(flat, uniform, 640, 400).raster);
            EXPECT_EQ(session.Run.LastIndex, EarlierLastIndex);  // no colour made with 0

            const Capture bands = RowBands("BANDS.RAW", 640, height);
            Prepare(bands, matrix);
            Run(std::string("B") + ThenNoToQuit);
            ASSERT_EQ(exitStatus, 0);
            Model model = ModelFor(matrix);
            EXPECT_TRUE(ReadBytes(Raw()) == Render(model, bands, 360, 480).raster);
            EXPECT_EQ(ReadBytes(Plt()), ExpectedPlt(model));
        }
    }
}

TEST_F(Secondary, SvgaFromEgaCaptureUses800Columns) {
    Prepare(Ega350());
    Run(std::string("F") + ThenNoToQuit);
    ASSERT_EQ(exitStatus, 0);
    EXPECT_EQ(colour->ColumnTable[1], 0);  // 640 / 799 is below 1
    EXPECT_EQ(colour->ColumnTable[400], 320);
    EXPECT_EQ(colour->ColumnTable[798], 639);
    EXPECT_EQ(colour->ColumnTable[799], 640);
    EXPECT_EQ(ReadBytes(Raw()).size(), 800u * 600u);
}

// The last column of an 800x600 rendering starts past the picture's last column; it reads that
// column, so the right edge is the picture's, not a stripe of colour 0.
TEST_F(Secondary, LastColumnOf800x600ReadsThePicturesLastColumn) {
    Prepare(Ega350());
    Run(std::string("F") + ThenNoToQuit);
    ASSERT_EQ(exitStatus, 0);
    Model model = ModelFor();
    const ModelRun expected = Render(model, Ega350(), 800, 600);
    const auto raw = ReadBytes(Raw());
    ASSERT_EQ(raw.size(), 800u * 600u);
    EXPECT_TRUE(raw == expected.raster);
    int zero = 0;
    for (int y = 0; y < 600; ++y) zero += raw[y * 800 + 799] == 0;
    EXPECT_LT(zero, 600);
}

// A picture of one colour stays that colour to its last column in every rendering and with
// both block sizes.
TEST_F(Secondary, UniformPictureKeepsItsColourToTheRightEdge) {
    Capture uniform{"UNIFORM.RAW", 640, 350, std::vector<std::uint8_t>(640 * 350, 12)};
    for (const int matrix : {4, 9}) {
        for (const ModeCase& mode : Modes()) {
            SCOPED_TRACE(testing::Message() << mode.key << " matrix " << matrix);
            Prepare(uniform, matrix);
            Run(std::string(1, mode.key) + ThenNoToQuit);
            ASSERT_EQ(exitStatus, 0);
            const auto raw = ReadBytes(Raw());
            ASSERT_EQ(raw.size(), static_cast<std::size_t>(mode.fileSize));
            EXPECT_EQ(std::count(raw.begin(), raw.end(), 12), mode.fileSize);
            EXPECT_EQ(session.Run.LastIndex, EarlierLastIndex);
        }
    }
}

// At the source's own width the last pixel repeats its left neighbour instead of being
// converted. The source's last column differs from the one before it in every row, so a
// converted last pixel (its block reads column 639 alone) would differ from the repeated one.
TEST_F(Secondary, FullWidthRowsEndWithTheirLastConvertedPixel) {
    const Capture src = Painted("VGA480SC.001", 640, 480, [](int x, int y) {
        const int tile = (x / 37 + (y / 23) * 5) % 16;
        return x == 639 ? (tile + 8) % 16 : tile;
    });
    for (const char key : {'C', 'D', 'E'}) {
        for (const int matrix : {4, 9}) {
            SCOPED_TRACE(testing::Message() << key << " matrix " << matrix);
            Prepare(src, matrix);
            Run(std::string(1, key) + ThenNoToQuit);
            ASSERT_EQ(exitStatus, 0);
            const ModeCase& mode = ModeOf(key);
            Model model = ModelFor(matrix);
            const ModelRun expected = Render(model, src, mode.width, mode.height);
            const auto raw = ReadBytes(Raw());
            ASSERT_EQ(raw.size(), static_cast<std::size_t>(mode.fileSize));
            EXPECT_TRUE(raw == expected.raster) << "raster differs from the model";
            int nonZero = 0;
            for (int y = 0; y < mode.height; ++y) {
                const std::uint8_t* row = raw.data() + y * 640;
                ASSERT_EQ(row[639], row[638]) << y;
                nonZero += row[638] != 0;
            }
            // A pixel converted from the bytes past the row would be colour 0, a stale one 0xEE.
            EXPECT_GT(nonZero, 0);
        }
    }
}

TEST_F(Secondary, FullPaletteKeepsTheEnginesEntry255) {
    const Capture noise = Noise("EGA350SC.002", 640, 350);
    Prepare(noise, 4, 1);
    Run(std::string("A") + ThenNoToQuit);
    ASSERT_EQ(exitStatus, 0);
    Model model = ModelFor(4, 1);
    const ModelRun expected = Render(model, noise, 320, 400);
    ASSERT_EQ(model.last, 255);
    EXPECT_EQ(session.Run.LastIndex, 255);
    EXPECT_NE(model.pal[255], (Rgb{63, 63, 63}));
    EXPECT_TRUE(ReadBytes(Raw()) == expected.raster);
    EXPECT_EQ(ReadBytes(Plt()), ExpectedPlt(model));
}

// MVGASCRN.PLT's entry 255 is white unless the picture uses it: a rendering that ends with
// the palette one short of full (254) still writes white, one that ends full (255) keeps the
// engine's colour. A picture of one source colour adds nothing, so the run ends where it began.
TEST_F(Secondary, Entry255IsWhiteUpToTheLastIndexBeforeAFullPalette) {
    const Capture uniform{"UNIFORM.RAW", 640, 350, std::vector<std::uint8_t>(640 * 350, 12)};
    for (const int lastIndex : {253, 254, 255}) {
        SCOPED_TRACE(lastIndex);
        Prepare(uniform);
        session.Run.LastIndex = lastIndex;
        Run(std::string("A") + ThenNoToQuit);
        ASSERT_EQ(exitStatus, 0);
        EXPECT_EQ(session.Run.LastIndex, lastIndex);
        const auto plt = ReadBytes(Plt());
        ASSERT_EQ(plt.size(), 784u);
        const Rgb entry255{plt[7 + 765], plt[8 + 765], plt[9 + 765]};
        EXPECT_EQ(entry255, (lastIndex < 255 ? Rgb{63, 63, 63} : Leftover255));
    }
}

// ---- Esc during a rendering ----

// Paced, every row gets its share of about three seconds and waits for it after it is written
// and before the keyboard is polled; without pacing (--no-delay) nothing waits.
TEST_F(Secondary, EveryRowIsPacedToAboutThreeSecondsInAll) {
    for (const char* key : {"A", "F"}) {
        backend.paces.clear();
        backend.progress.clear();
        Prepare(Ega350());
        machine.SetPacing(true);
        Run(std::string(key) + ThenNoToQuit);
        const int rows = ModeOf(key[0]).height;
        ASSERT_EQ(backend.paces.size(), static_cast<std::size_t>(rows)) << key;
        std::chrono::microseconds total{0};
        for (std::size_t i = 0; i < backend.paces.size(); ++i) {
            EXPECT_EQ(backend.paces[i].pollsBefore, i) << key << " row " << i;
            total += backend.paces[i].share;
        }
        EXPECT_LE(total.count(), 3'000'000) << key;
        EXPECT_GT(total.count(), 2'990'000) << key;
    }
    backend.paces.clear();
    Prepare(Ega350());
    Run(std::string("A") + ThenNoToQuit);
    EXPECT_TRUE(backend.paces.empty());
}

TEST_F(Secondary, EscThenYesStopsAfterTheRowAndReturnsToTheMenu) {
    Prepare(Ega350());
    Run("C{idle 5}{Esc}yQn");
    EXPECT_EQ(exitStatus, 0);
    // Five polls found nothing; the sixth found Esc after row 5 had been written.
    EXPECT_EQ(backend.progress.size(), 6u);
    Model model = ModelFor();
    Render(model, Ega350(), 640, 350, 6);
    // The rows rendered so far go with their hidden file: no raster cut short.
    EXPECT_FALSE(fs::exists(Raw()));
    EXPECT_FALSE(fs::exists(Plt()));
    EXPECT_EQ(session.Run.LastIndex, model.last);
    for (int i = 0; i < 256; ++i) {
        const engine::Rgb entry = colour->Engine.Colour(i);
        EXPECT_EQ((Rgb{entry.Red, entry.Green, entry.Blue}), model.pal[i]) << i;
    }
    // The question in its text form, then the menu again.
    ASSERT_EQ(backend.screens.size(), 4u);  // menu, abort prompt, menu, quit question
    const std::string question = backend.screens[1].rows[14];
    char text[64];
    std::snprintf(text, sizeof text, "Type:2x2 Cut: 40 Colors: %d  ABORT ? [Y/n] ", model.last);
    EXPECT_NE(question.find(text), std::string::npos) << question;
    EXPECT_EQ(backend.screens[2].rows[10].substr(20, 38), "Secondary MVGA/SVGA Processing Options");
    EXPECT_EQ(files.OpenHandleCount(), 0);
}

// An aborted rendering changes nothing on disk: the earlier pair stays whole and no hidden
// file is left.
TEST_F(Secondary, AnAbortedRunLeavesTheEarlierPairAsItWas) {
    Prepare(Ega350());
    const std::vector<std::uint8_t> raster(320 * 400, 7), palette(784, 9);
    WriteBytes(Raw(), raster);
    WriteBytes(Plt(), palette);
    Run("C{idle 5}{Esc}yQn");
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(ReadBytes(Raw()), raster);
    EXPECT_EQ(ReadBytes(Plt()), palette);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{Ega350().name, "MVGASCRN.PLT", "MVGASCRN.RAW"}));
}

TEST_F(Secondary, RunAfterAnAbortContinuesFromItsPalette) {
    Prepare(Ega350());
    Run("C{idle 40}{Esc}YA{await}n");
    ASSERT_EQ(exitStatus, 0);
    Model model = ModelFor();
    Render(model, Ega350(), 640, 350, 41);
    const int afterAbort = model.last;
    const ModelRun expected = Render(model, Ega350(), 320, 400);
    EXPECT_TRUE(ReadBytes(Raw()) == expected.raster);
    EXPECT_EQ(ReadBytes(Plt()), ExpectedPlt(model));
    ASSERT_EQ(backend.progress.size(), 41u + 400u);
    EXPECT_EQ(backend.progress[41], expected.progress.front());

    // The aborted run's colours make this picture differ from one made straight after the
    // 320x200 run.
    Model fresh = ModelFor();
    const ModelRun direct = Render(fresh, Ega350(), 320, 400);
    EXPECT_GT(afterAbort, EarlierLastIndex);
    EXPECT_NE(ExpectedPlt(fresh), ExpectedPlt(model));
    EXPECT_FALSE(direct.raster == expected.raster);
}

TEST_F(Secondary, EscThenAnotherKeyLosesNoRow) {
    Prepare(Ega350());
    Run("C{idle 5}{Esc}n{await}n");
    ASSERT_EQ(exitStatus, 0);
    Model model = ModelFor();
    const ModelRun expected = Render(model, Ega350(), 640, 350);
    EXPECT_EQ(backend.progress.size(), 350u);
    EXPECT_EQ(backend.progress, expected.progress);
    EXPECT_TRUE(ReadBytes(Raw()) == expected.raster);
    EXPECT_EQ(ReadBytes(Plt()), ExpectedPlt(model));
    // After the question the band is blank again and the next rows print on it.
    EXPECT_EQ(backend.progressAttr[6], 10);
}

// ---- Work disk and file failures ----

TEST_F(Secondary, FreeSpaceEqualToTheRasterLetsTheRunStart) {
    Prepare(Ega350());
    files.SetFreeSpaceOverride(128000);
    Run(std::string("A") + ThenNoToQuit);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(ReadBytes(Raw()).size(), 128000u);
}

// The room is that of the folder the raster goes to, and the probe proves that folder can be
// written: a work disk elsewhere, even one that is gone, has nothing to do with it.
TEST_F(Secondary, TheRoomIsMeasuredWhereTheRasterGoes) {
    Prepare(Ega350());
    session.WorkDisk.Path = dir.Dir() + "gone/";
    Run(std::string("A") + ThenNoToQuit);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(ReadBytes(Raw()).size(), 128000u);

    Prepare(Ega350());
    session.WorkDisk.Path = dir.Dir();
    files.InjectFault(host::FaultOp::Create, 1, ENOSPC, "ruready.now");
    Run(std::string("A") + ThenNoToQuit);
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(testing_support::FatalMessage(session.Report), " Drive/Directory FULL ! ");
    EXPECT_EQ(ReadBytes(Raw()).size(), 128000u);  // the earlier rendering's, untouched
}

TEST_F(Secondary, OneByteTooLittleEndsTheProgramBeforeWriting) {
    Prepare(Ega350());
    files.SetFreeSpaceOverride(127999);
    Run(std::string("A") + ThenNoToQuit);
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(testing_support::FatalMessage(session.Report), " 128000 free disk req'd.");
    EXPECT_NE(machine.RowText(14).find(" 128000 free disk req'd."), std::string::npos);
    EXPECT_FALSE(fs::exists(Raw()));
    EXPECT_FALSE(session.Run.SecondaryStarted);
}

TEST_F(Secondary, FileFailuresGoToTheFileErrorPath) {
    struct Case {
        const char* what;
        std::function<void(Secondary&)> arrange;
        const char* message;
        std::optional<std::size_t> rawBytes;  // none: no raster file
    };
    const Case cases[] = {
        {"source missing", [](Secondary& t) { fs::remove(t.dir.Path() / Ega350().name); },
         " Path or File not found. ", std::nullopt},
        {"raster not creatable", [](Secondary& t) { fs::create_directory(t.Raw()); },
         " Path or File not found. ", std::nullopt},
        {"folder full at the raster's create",
         [](Secondary& t) {
             t.files.InjectFault(host::FaultOp::Create, 1, EDQUOT, "MVGASCRN.RAW");
         },
         " Drive/Directory FULL ! ", std::nullopt},
        {"disk full at row 3",
         [](Secondary& t) {
             t.backend.onPoll = [&t](int poll) {
                 if (poll == 1) t.files.InjectFault(host::FaultOp::Write, 2, ENOSPC);
             };
         },
         " Drive/Directory FULL ! ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Secondary& t = *this;
        fs::remove_all(Raw());
        backend.onPoll = nullptr;
        backend.screens.clear();
        backend.progress.clear();
        Prepare(Ega350());
        c.arrange(t);
        Run(std::string("C") + ThenNoToQuit);
        EXPECT_EQ(exitStatus, 1);
        EXPECT_NE(machine.RowText(14).find(c.message), std::string::npos) << machine.RowText(14);
        if (c.rawBytes) {
            EXPECT_EQ(ReadBytes(Raw()).size(), *c.rawBytes);
        } else {
            EXPECT_FALSE(fs::is_regular_file(Raw()));
        }
        EXPECT_FALSE(fs::exists(Plt()));
        EXPECT_EQ(files.OpenHandleCount(), 0);
    }
}

// ---- The whole way from the main menu ----

// V, the picker's first file, output name PIC, cutoff 40 with 2x2 blocks; on the 256-colour
// adapter Esc stops the preview, Esc leaves the editor and Y saves. Then [B] and the quit
// routine.
TEST_F(Secondary, FromTheMainMenuThroughTheSavedResultToMvgaScreen) {
    for (host::Adapter adapter : {host::Adapter::Colour, host::Adapter::Vga}) {
        SCOPED_TRACE(adapter == host::Adapter::Vga ? "vga" : "colour");
        TempDir here;
        RecordingBackend keyboard(adapter);
        host::Machine m(keyboard);
        m.SetPacing(false);
        host::DosFiles disk;
        ui::Session s(m, disk);

        const Capture src = Stripes("VGA480SC.001", 640, 480);
        WriteBytes(here.Path() / src.name, src.pixels);
        std::vector<std::uint8_t> paletteFile(16, 0xAA);
        std::array<std::uint8_t, 768> sourcePalette{};
        for (int i = 0; i < 16; ++i) {
            for (int k = 0; k < 3; ++k) {
                const int v = k == 0   ? SourceColours[i].r
                              : k == 1 ? SourceColours[i].g
                                       : SourceColours[i].b;
                paletteFile.push_back(static_cast<std::uint8_t>(v));
                sourcePalette[3 * i + k] = static_cast<std::uint8_t>(v);
            }
        }
        paletteFile.push_back(0x55);
        WriteBytes(here.Path() / "VGAPAL16.001", paletteFile);
        testing_support::WriteEgaPlt(here.Path());

        const bool vga = adapter == host::Adapter::Vga;
        keyboard.SetKeys(std::string(" V{Enter}PIC{Enter}40{Enter}A{Enter}Y") +
                         (vga ? "{Esc}{Esc}{await}Y" : "{await}") + "B" + ThenNoToQuit);
        int status = -1;
        {
            ScopedChdir inside(here.Path());
            auto colourRun = std::make_unique<steps::ColourRun>();
            status = ui::StatusCode(app::RunToExit(s, *colourRun));
        }
        ASSERT_EQ(status, 0);

        const testing_support::ReferenceRaster raster{src.pixels, 640, 480, 640, 480};
        const auto result = testing_support::ReferenceGeneration(raster, sourcePalette, 15, 40, 4);
        const auto pic = ReadBytes(here.Path() / "PIC.PLT");
        ASSERT_EQ(pic.size(), 784u);
        ASSERT_TRUE(std::equal(result.Palette.begin(), result.Palette.end(), pic.begin() + 7));

        Model model;
        for (int i = 0; i < 256; ++i) {
            model.pal[i] = {result.Palette[3 * i], result.Palette[3 * i + 1],
                            result.Palette[3 * i + 2]};
        }
        model.last = result.LastIndex;
        const ModelRun expected = Render(model, src, 360, 480);
        ASSERT_GT(model.last, result.LastIndex);
        EXPECT_TRUE(ReadBytes(here.Path() / "MVGASCRN.RAW") == expected.raster);

        const auto mvga = ReadBytes(here.Path() / "MVGASCRN.PLT");
        auto wanted = ExpectedPlt(model);
        std::copy(pic.begin() + 775, pic.end(), wanted.begin() + 775);  // the buffer's tail
        EXPECT_EQ(mvga, wanted);
        // The 320x200 colours stay where they were; the new ones are only in MVGASCRN.PLT.
        EXPECT_TRUE(
            std::equal(pic.begin(), pic.begin() + 7 + 3 * (result.LastIndex + 1), mvga.begin()));
        for (int i = result.LastIndex + 1; i <= model.last; ++i) {
            EXPECT_NE((Rgb{pic[7 + 3 * i], pic[8 + 3 * i], pic[9 + 3 * i]}), model.pal[i]) << i;
        }
        // The secondary rows' progress lines come after the 320x200 run's polls.
        ASSERT_GE(keyboard.progress.size(), 480u);
        EXPECT_TRUE(std::equal(expected.progress.begin(), expected.progress.end(),
                               keyboard.progress.end() - 480));
    }
}

}  // namespace
