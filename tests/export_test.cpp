// huewarp-export run as a program on files the tests write byte by byte; its PNGs are read
// back with libpng and its GIF input is made with giflib's encoder.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "formats/renderings.h"
#include "huewarp_version.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// ---- Fixture helpers ----

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "huewarp-export-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// FDh, segment, offset, length (little-endian), then the data.
Bytes MemoryImage(const Bytes& data, std::uint16_t length, std::uint16_t segment = 0xA000) {
    Bytes bytes{
        0xFD, static_cast<std::uint8_t>(segment), static_cast<std::uint8_t>(segment >> 8), 0,
        0,    static_cast<std::uint8_t>(length),  static_cast<std::uint8_t>(length >> 8)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}
Bytes MemoryImage(const Bytes& data) {
    return MemoryImage(data, static_cast<std::uint16_t>(data.size()));
}

using Rgb = std::array<int, 3>;

// A colour-register component as the PNG must show it.
int Eight(int v) {
    return static_cast<int>(std::lround(v * 255.0 / 63.0));
}
Rgb Eight(const Rgb& c) {
    return {Eight(c[0]), Eight(c[1]), Eight(c[2])};
}

// 256 distinct entries, each component 0..63.
Rgb ResultColour(int i) {
    return {i % 64, (i * 7 + i / 64) % 64, 63 - (i * 5) % 64};
}

Bytes ResultPalette() {
    Bytes data;
    for (int i = 0; i < 256; ++i) {
        for (int c : ResultColour(i)) data.push_back(static_cast<std::uint8_t>(c));
    }
    data.resize(777, 0);
    return MemoryImage(data);
}

struct Png {
    int width = 0;
    int height = 0;
    Bytes rgb;
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Png ReadPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "libpng cannot read " << path << ": " << image.message;
        return png;
    }
    image.format = PNG_FORMAT_RGB;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "libpng cannot decode " << path << ": " << image.message;
    }
    return png;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program in `directory`; its output goes to files outside that directory.
Outcome RunProgram(const char* program, const fs::path& directory,
                   const std::vector<std::string>& arguments) {
    static ScratchDir logs;
    const fs::path outFile = logs.Path() / "stdout";
    const fs::path errFile = logs.Path() / "stderr";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(outFile), ReadText(errFile)};
}

Outcome RunExport(const fs::path& directory, const std::vector<std::string>& arguments) {
    return RunProgram(HUEWARP_EXPORT_PATH, directory, arguments);
}

std::vector<std::string> Listing(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Pictures the tests write ----

// PIC.BLD: 320x200 indices from `index`, with the palette of ResultColour.
void WriteBld(const fs::path& dir, const std::function<int(int, int)>& index,
              const std::string& pltName = "PIC.PLT") {
    Bytes data;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) data.push_back(static_cast<std::uint8_t>(index(x, y)));
    }
    WriteFile(dir / "PIC.BLD", MemoryImage(data));
    WriteFile(dir / pltName, ResultPalette());
}

int BldPattern(int x, int y) {
    return (x * 3 + y * 5) % 256;
}

Bytes Raster(int width, int height, const std::function<int(int, int)>& index) {
    Bytes bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bytes.push_back(static_cast<std::uint8_t>(index(x, y)));
    }
    return bytes;
}

int CapturePattern(int x, int y) {
    return (x / 8 + y / 4) % 16;
}

// An EGA.PLT table unlike the usual one, so the test sees that the file is read.
Rgb OddEgaColour(int v) {
    return {v, 63 - v, (v * 3) % 64};
}
Bytes OddEgaTable() {
    Bytes data;
    for (int v = 0; v < 64; ++v) {
        for (int c : OddEgaColour(v)) data.push_back(static_cast<std::uint8_t>(c));
    }
    return MemoryImage(data);
}

// Register i holds EGA colour value 3i + 10 (mod 64) with the top bits set on odd entries:
// only bits 0 to 5 make the colour value.
std::uint8_t EgaRegister(int i) {
    return static_cast<std::uint8_t>(((3 * i + 10) % 64) | (i % 2 ? 0xC0 : 0));
}
Bytes EgaPaletteRecord() {
    Bytes record;
    for (int i = 0; i < 16; ++i) record.push_back(EgaRegister(i));
    record.push_back(0x3F);  // the border: no colour of the picture
    return record;
}

Rgb VgaColour(int i) {
    return {i * 4, 63 - i * 4, (i * 11) % 64};
}
Bytes VgaPaletteFile() {
    Bytes bytes(16, 0xFF);  // the palette registers are not part of the colours
    for (int i = 0; i < 16; ++i) {
        for (int c : VgaColour(i)) bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

void ExpectPixels(const Png& png, int width, int height, const std::function<Rgb(int, int)>& rgb) {
    ASSERT_EQ(png.width, width);
    ASSERT_EQ(png.height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (png.At(x, y) != rgb(x, y) && ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// ---- Results ----

TEST(ExportResults, BldShowsEveryPixelInItsPaletteEntry) {
    ScratchDir dir;
    WriteBld(dir.Path(), BldPattern);
    const Outcome run = RunExport(dir.Path(), {"PIC.BLD", "PIC.PLT", "-o", "pic.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectPixels(ReadPng(dir.Path() / "pic.png"), 320, 200,
                 [](int x, int y) { return Eight(ResultColour(BldPattern(x, y))); });
    // Nothing but the PNG is left beside the inputs.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PIC.BLD", "PIC.PLT", "pic.png"}));
}

TEST(ExportResults, ComponentsScaleSoThatSixtyThreeIsFull) {
    // Spot values of v * 255 / 63 rounded, written out so the formula is checked too.
    const std::pair<int, int> cases[] = {{0, 0},    {1, 4},    {31, 125},
                                         {32, 130}, {62, 251}, {63, 255}};
    ScratchDir dir;
    Bytes data;
    for (const auto& [six, eight] : cases) {
        data.insert(data.end(), {static_cast<std::uint8_t>(six), 0, 63});
    }
    data.resize(768, 0);
    WriteFile(dir.Path() / "PIC.BLD",
              MemoryImage(Raster(320, 200, [](int x, int) { return x % 6; })));
    WriteFile(dir.Path() / "PIC.PLT", MemoryImage(data));
    ASSERT_EQ(RunExport(dir.Path(), {"PIC.BLD", "-o", "pic.png"}).status, 0);
    const Png png = ReadPng(dir.Path() / "pic.png");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(png.At(i, 0), (Rgb{cases[i].second, 0, 255})) << "component " << cases[i].first;
    }
}

TEST(ExportResults, PaletteBesideTheBldIsFoundInAnyCase) {
    ScratchDir dir;
    WriteBld(dir.Path(), BldPattern, "pic.plt");
    const Outcome run = RunExport(dir.Path(), {"PIC.BLD", "-o", "pic.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPixels(ReadPng(dir.Path() / "pic.png"), 320, 200,
                 [](int x, int y) { return Eight(ResultColour(BldPattern(x, y))); });
}

TEST(ExportResults, RawSizeIsToldByLengthOrGiven) {
    struct Case {
        int width, height;
        std::vector<std::string> sizeOption;
    };
    // Every rendering's size by its length alone; a size given for one, and for another picture.
    std::vector<Case> cases;
    for (const formats::Rendering& r : formats::Renderings)
        cases.push_back({r.Width, r.Height, {}});
    cases.push_back({640, 480, {"--size", "640x480"}});
    cases.push_back({100, 30, {"--size=100x30"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScratchDir dir;
        auto index = [&](int x, int y) { return (x + 2 * y) % 256; };
        WriteFile(dir.Path() / "MVGASCRN.RAW", Raster(c.width, c.height, index));
        WriteFile(dir.Path() / "MVGASCRN.PLT", ResultPalette());
        std::vector<std::string> args{"--raw", "MVGASCRN.RAW"};
        args.insert(args.end(), c.sizeOption.begin(), c.sizeOption.end());
        args.insert(args.end(), {"MVGASCRN.PLT", "-o", "big.png"});
        const Outcome run = RunExport(dir.Path(), args);
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectPixels(ReadPng(dir.Path() / "big.png"), c.width, c.height,
                     [&](int x, int y) { return Eight(ResultColour(index(x, y))); });
    }
}

// ---- Sources ----

TEST(ExportSources, CapturesTakeTheirPaletteFiles) {
    struct Case {
        std::string raster, palette;
        int height;
        std::function<Rgb(int)> colour;  // of source index i
    };
    const Case cases[] = {
        {"EGA350SC.001", "EGAPAL16.001", 350,
         [](int i) { return OddEgaColour(EgaRegister(i) & 63); }},
        {"XGA480SC.007", "xgapal16.007", 480,
         [](int i) { return OddEgaColour(EgaRegister(i) & 63); }},
        {"VGA480SC.123", "VGAPAL16.123", 480, VgaColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raster);
        ScratchDir dir;
        Bytes raster = Raster(640, c.height, CapturePattern);
        raster.resize(raster.size() + 1000, 0xEE);  // bytes after the picture are not read
        WriteFile(dir.Path() / c.raster, raster);
        WriteFile(dir.Path() / c.palette,
                  c.raster[0] == 'V' ? VgaPaletteFile() : EgaPaletteRecord());
        WriteFile(dir.Path() / "EGA.PLT", OddEgaTable());
        const Outcome run = RunExport(dir.Path(), {"--capture", c.raster, "-o", "src.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectPixels(ReadPng(dir.Path() / "src.png"), 640, c.height,
                     [&](int x, int y) { return Eight(c.colour(CapturePattern(x, y))); });
    }
}

TEST(ExportSources, EgaPltIsTakenFromWhereItIsNamed) {
    ScratchDir dir;
    fs::create_directory(dir.Path() / "caps");
    fs::create_directory(dir.Path() / "tables");
    WriteFile(dir.Path() / "caps" / "EGA350SC.002", Raster(640, 350, CapturePattern));
    WriteFile(dir.Path() / "caps" / "EGAPAL16.002", EgaPaletteRecord());
    WriteFile(dir.Path() / "tables" / "my.plt", OddEgaTable());
    // Found by name, EGA.PLT named by --ega-plt, the option written with '='.
    const Outcome run =
        RunExport(dir.Path(), {"caps/EGA350SC.002", "--ega-plt=tables/my.plt", "-o", "src.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPixels(ReadPng(dir.Path() / "src.png"), 640, 350, [](int x, int y) {
        return Eight(OddEgaColour(EgaRegister(CapturePattern(x, y)) & 63));
    });
}

// TEMP.PLT of 777 bytes: 16 colours, then what the buffer held; entry 255 white.
Rgb TempColour(int i) {
    return {(i * 9) % 64, 20, 63 - i};
}
void WriteTempSmallFiles(const fs::path& dir, int width, int height, const std::string& workDisk) {
    Bytes data(777, 0);
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) data[3 * i + c] = static_cast<std::uint8_t>(TempColour(i)[c]);
    }
    data[765] = data[766] = data[767] = 63;
    WriteFile(dir / "TEMP.PLT", MemoryImage(data));
    WriteText(dir / "TEMP.IMG",
              " " + std::to_string(width) + " \r\n " + std::to_string(height) + " \r\n");
    WriteText(dir / "TEMP.X&Y", " 0 \r\n 0 \r\n");
    if (!workDisk.empty()) WriteText(dir / "TEMP.DRV", workDisk + "\r\n");
}

TEST(ExportSources, WorkFilesFindTempRawOnTheWorkDisk) {
    ScratchDir dir;
    fs::create_directory(dir.Path() / "run");
    fs::create_directory(dir.Path() / "ramdisk");
    auto index = [](int x, int y) { return (x ^ y) % 16; };
    WriteTempSmallFiles(dir.Path() / "run", 200, 150, (dir.Path() / "ramdisk").string() + "\\");
    WriteFile(dir.Path() / "ramdisk" / "temp.raw", Raster(200, 150, index));
    // A TEMP.RAW beside the small files is not the one TEMP.DRV names.
    WriteFile(dir.Path() / "run" / "TEMP.RAW", Bytes(200 * 150, 3));
    const Outcome run = RunExport(dir.Path(), {"--temp", "run", "-o", "temp.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPixels(ReadPng(dir.Path() / "temp.png"), 200, 150,
                 [&](int x, int y) { return Eight(TempColour(index(x, y))); });
}

TEST(ExportSources, WorkFilesWithoutTempDrvUseTempRawBesideThem) {
    ScratchDir dir;
    WriteTempSmallFiles(dir.Path(), 64, 40, "");
    WriteFile(dir.Path() / "TEMP.RAW", Raster(64, 40, [](int x, int) { return x % 16; }));
    const Outcome run = RunExport(dir.Path(), {".", "-o", "temp.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPixels(ReadPng(dir.Path() / "temp.png"), 64, 40,
                 [](int x, int) { return Eight(TempColour(x % 16)); });
}

TEST(ExportSources, GifShowsItsOwnColours) {
    ScratchDir dir;
    const fs::path gifPath = dir.Path() / "PIC.GIF";
    GifColorType colours[4] = {{0, 0, 0}, {255, 10, 20}, {7, 128, 9}, {250, 251, 252}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(gifPath.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    EGifSetGifVersion(gif, false);
    ASSERT_EQ(EGifPutScreenDesc(gif, 30, 20, 2, 0, map), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 30, 20, false, nullptr), GIF_OK);
    for (int y = 0; y < 20; ++y) {
        GifPixelType row[30];
        for (int x = 0; x < 30; ++x) row[x] = static_cast<GifPixelType>((x + y) % 4);
        ASSERT_EQ(EGifPutLine(gif, row, 30), GIF_OK);
    }
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);

    const Outcome run = RunExport(dir.Path(), {"PIC.GIF", "-o", "gif.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPixels(ReadPng(dir.Path() / "gif.png"), 30, 20, [&](int x, int y) {
        const GifColorType& c = colours[(x + y) % 4];
        return Rgb{c.Red, c.Green, c.Blue};
    });
}

// ---- Shape and comparison ----

TEST(ExportShape, AspectGivesTheFourByThreeScreenShape) {
    struct Case {
        int width, height, shownWidth, shownHeight;
    };
    const Case cases[] = {{320, 400, 640, 480}, {360, 480, 720, 540}, {640, 350, 640, 480},
                          {640, 400, 640, 480}, {640, 480, 640, 480}, {800, 600, 800, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScratchDir dir;
        WriteFile(dir.Path() / "MVGASCRN.RAW",
                  Raster(c.width, c.height, [](int, int) { return 1; }));
        WriteFile(dir.Path() / "MVGASCRN.PLT", ResultPalette());
        const Outcome run = RunExport(dir.Path(), {"MVGASCRN.RAW", "--aspect", "-o", "a.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Png png = ReadPng(dir.Path() / "a.png");
        EXPECT_EQ(png.width, c.shownWidth);
        EXPECT_EQ(png.height, c.shownHeight);
    }
}

TEST(ExportShape, AspectRepeatsWholePixels) {
    // Rows of the 320x200 picture are told apart by their colour: row y has index y.
    ScratchDir dir;
    WriteBld(dir.Path(), [](int x, int y) { return x < 160 ? y : (x - 160) % 256; });
    ASSERT_EQ(RunExport(dir.Path(), {"PIC.BLD", "--aspect", "-o", "a.png"}).status, 0);
    const Png png = ReadPng(dir.Path() / "a.png");
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // Each column is doubled: columns 2k and 2k + 1 show source column k.
    for (int x = 320; x < 640; ++x) {
        EXPECT_EQ(png.At(x, 0), Eight(ResultColour((x / 2 - 160) % 256))) << "column " << x;
    }
    // Each source row shows as 2 or 3 whole rows, in order, none left out.
    std::vector<int> repeats(200, 0);
    int previous = 0;
    for (int y = 0; y < 480; ++y) {
        int row = -1;
        for (int i = 0; i < 200; ++i) {
            if (png.At(0, y) == Eight(ResultColour(i))) row = i;
        }
        ASSERT_GE(row, previous) << "output row " << y;
        ASSERT_EQ(png.At(100, y), png.At(0, y)) << "output row " << y << " is not whole";
        ++repeats[row];
        previous = row;
    }
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(repeats[i] == 2 || repeats[i] == 3) << "row " << i << " x" << repeats[i];
    }
}

// --aspect takes for each shown pixel the source pixel under its centre: row y of H shown
// rows shows source row (2y + 1) * rows / (2H), truncated, and the same for columns. Pinned
// on rows where taking the top edge (y * rows / H) or rounding would choose another.
TEST(ExportShape, AspectSamplesThePixelUnderEachCentre) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::pair<int, int>> rows;     // shown row, source row
        std::vector<std::pair<int, int>> columns;  // shown column, source column
    };
    const Case cases[] = {
        {"320x200 result",
         320,
         200,
         {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {240, 100}, {479, 199}},
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {639, 319}}},
        {"640x350 rendering",
         640,
         350,
         {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {240, 175}, {479, 349}},
         {{0, 0}, {1, 1}, {639, 639}}},
        {"360x480 rendering",
         360,
         480,
         {{0, 0}, {1, 1}, {2, 2}, {270, 240}, {539, 479}},
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {719, 359}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool byRow : {true, false}) {
            ScratchDir dir;
            // Rows (or columns) are told apart by their palette entry.
            const auto index = [byRow](int x, int y) { return (byRow ? y : x) % 256; };
            std::vector<std::string> args;
            if (c.width == 320) {
                WriteBld(dir.Path(), index);
                args = {"PIC.BLD", "--aspect", "-o", "a.png"};
            } else {
                WriteFile(dir.Path() / "MVGASCRN.RAW", Raster(c.width, c.height, index));
                WriteFile(dir.Path() / "MVGASCRN.PLT", ResultPalette());
                args = {"MVGASCRN.RAW", "--aspect", "-o", "a.png"};
            }
            const Outcome run = RunExport(dir.Path(), args);
            ASSERT_EQ(run.status, 0) << run.err;
            const Png png = ReadPng(dir.Path() / "a.png");
            for (const auto& [shown, source] : byRow ? c.rows : c.columns) {
                const Rgb expected = Eight(ResultColour(source % 256));
                if (byRow) {
                    EXPECT_EQ(png.At(png.width / 2, shown), expected) << "row " << shown;
                } else {
                    EXPECT_EQ(png.At(shown, png.height / 2), expected) << "column " << shown;
                }
            }
        }
    }
}

TEST(ExportShape, SideBySidePutsTheSourceLeftOfTheResult) {
    ScratchDir dir;
    WriteBld(dir.Path(), BldPattern);
    WriteFile(dir.Path() / "EGA350SC.001", Raster(640, 350, CapturePattern));
    WriteFile(dir.Path() / "EGAPAL16.001", EgaPaletteRecord());
    WriteFile(dir.Path() / "EGA.PLT", OddEgaTable());
    for (const bool aspect : {false, true}) {
        SCOPED_TRACE(aspect ? "--aspect" : "as stored");
        std::vector<std::string> args{"PIC.BLD", "--side-by-side", "EGA350SC.001", "-o",
                                      "both.png"};
        std::vector<std::string> alone{"-o", "source.png", "EGA350SC.001"};
        std::vector<std::string> result{"-o", "result.png", "PIC.BLD"};
        if (aspect) {
            for (auto* list : {&args, &alone, &result}) list->push_back("--aspect");
        }
        ASSERT_EQ(RunExport(dir.Path(), args).status, 0);
        ASSERT_EQ(RunExport(dir.Path(), alone).status, 0);
        ASSERT_EQ(RunExport(dir.Path(), result).status, 0);
        const Png both = ReadPng(dir.Path() / "both.png");
        const Png source = ReadPng(dir.Path() / "source.png");
        const Png picture = ReadPng(dir.Path() / "result.png");
        ASSERT_EQ(both.width, source.width + picture.width);
        ASSERT_EQ(both.height, std::max(source.height, picture.height));
        EXPECT_EQ(both.height, aspect ? 480 : 350);
        int wrong = 0;
        for (int y = 0; y < both.height; ++y) {
            for (int x = 0; x < both.width; ++x) {
                Rgb expected{0, 0, 0};  // below the shorter picture
                if (x < source.width) {
                    if (y < source.height) expected = source.At(x, y);
                } else if (y < picture.height) {
                    expected = picture.At(x - source.width, y);
                }
                wrong += both.At(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// ---- Failures ----

struct FailureCase {
    const char* name;
    std::function<void(const fs::path&)> setUp;
    std::vector<std::string> arguments;  // the output is always out.png
    std::string message;                 // the whole line after "huewarp-export: ", or its start
};

void WriteEgaCapture(const fs::path& dir, const Bytes& raster) {
    WriteFile(dir / "EGA350SC.001", raster);
    WriteFile(dir / "EGAPAL16.001", EgaPaletteRecord());
    WriteFile(dir / "EGA.PLT", OddEgaTable());
}

const Bytes GoodBldData = Raster(320, 200, BldPattern);

std::vector<FailureCase> FailureCases() {
    return {
        {"missing picture",
         [](const fs::path&) {},
         {"PIC.BLD", "PIC.PLT"},
         "PIC.BLD: cannot open: No such file or directory"},
        {"missing palette",
         [](const fs::path& d) { WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData)); },
         {"PIC.BLD"},
         "PIC.PLT: not found (the palette of PIC.BLD)"},
        {"short bld",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(Bytes(100, 1), 64000));
             WriteFile(d / "PIC.PLT", ResultPalette());
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.BLD: damaged: its header announces 64000 data bytes but only 100 follow"},
        {"bld of too few bytes",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(Bytes(1000, 1)));
             WriteFile(d / "PIC.PLT", ResultPalette());
         },
         {"PIC.BLD"},
         "PIC.BLD: holds 1000 data bytes, a 320x200 picture needs 64000"},
        {"bld cut inside its header",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", {0xFD, 0, 0xA0});
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.BLD: too short for a memory-image header (3 bytes, 7 needed)"},
        {"wrong memory-image tag",
         [](const fs::path& d) {
             Bytes bytes = MemoryImage(GoodBldData);
             bytes[0] = 0xFE;
             WriteFile(d / "PIC.BLD", bytes);
             WriteFile(d / "PIC.PLT", ResultPalette());
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.BLD: not a memory-image file (first byte FEh, not FDh)"},
        {"short palette",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData));
             WriteFile(d / "PIC.PLT", MemoryImage(Bytes(300, 0)));
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.PLT: holds 300 data bytes, a 256-colour palette needs 768"},
        {"picture given as the palette",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData));
             WriteFile(d / "MVGASCRN.RAW", Bytes(128000, 0));
         },
         {"--raw", "MVGASCRN.RAW", "PIC.BLD"},
         "PIC.BLD: holds 64000 data bytes: not a 256-colour palette (768 to 777 bytes), but a "
         "320x200 picture"},
        {"palette longer than the program writes",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData));
             WriteFile(d / "PIC.PLT", MemoryImage(Bytes(778, 0)));
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.PLT: holds 778 data bytes: not a 256-colour palette (768 to 777 bytes)"},
        {"palette component above 63",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData));
             Bytes palette = ResultPalette();
             palette[7 + 3 * 13 + 1] = 64;  // green of colour 13
             WriteFile(d / "PIC.PLT", palette);
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.PLT: colour 13 (used by pixel (175, 0) of PIC.BLD) has a component of 64, above 63"},
        {"ambiguous raw size",
         [](const fs::path& d) {
             WriteFile(d / "MVGASCRN.RAW", Bytes(64000, 0));
             WriteFile(d / "MVGASCRN.PLT", ResultPalette());
         },
         {"--raw", "MVGASCRN.RAW", "MVGASCRN.PLT"},
         "MVGASCRN.RAW: 64000 bytes is not a whole picture; as whole rows it fits 320x400, "
         "640x350, 640x400, 640x480 or 800x600 (an interrupted rendering?)"},
        {"raw length of no size",
         [](const fs::path& d) {
             WriteFile(d / "MVGASCRN.RAW", Bytes(1001, 0));
             WriteFile(d / "MVGASCRN.PLT", ResultPalette());
         },
         {"--raw", "MVGASCRN.RAW", "MVGASCRN.PLT"},
         "MVGASCRN.RAW: 1001 bytes fits none of the picture sizes 320x400 (128000), 360x480 "
         "(172800), 640x350 (224000), 640x400 (256000), 640x480 (307200), 800x600 (480000)"},
        {"raw of another size than given",
         [](const fs::path& d) {
             WriteFile(d / "MVGASCRN.RAW", Bytes(307200, 0));
             WriteFile(d / "MVGASCRN.PLT", ResultPalette());
         },
         {"--raw", "MVGASCRN.RAW", "--size", "640x400"},
         "MVGASCRN.RAW: 307200 bytes, but a 640x400 picture is 256000; the length fits 640x480"},
        {"short capture",
         [](const fs::path& d) { WriteEgaCapture(d, Bytes(1000, 0)); },
         {"EGA350SC.001"},
         "EGA350SC.001: short: 1000 bytes, a 640x350 capture needs 224000"},
        {"capture without its palette file",
         [](const fs::path& d) { WriteFile(d / "VGA480SC.001", Bytes(640 * 480, 0)); },
         {"--capture", "VGA480SC.001"},
         "VGAPAL16.001: not found (the palette file of VGA480SC.001); name it with --palette"},
        {"short EGA palette record",
         [](const fs::path& d) {
             WriteEgaCapture(d, Bytes(640 * 350, 0));
             WriteFile(d / "EGAPAL16.001", Bytes(10, 1));
         },
         {"EGA350SC.001"},
         "EGAPAL16.001: short: 10 bytes, an EGA palette record holds 17"},
        {"short VGA palette file",
         [](const fs::path& d) {
             WriteFile(d / "VGA480SC.001", Bytes(640 * 480, 0));
             WriteFile(d / "VGAPAL16.001", Bytes(63, 1));
         },
         {"VGA480SC.001"},
         "VGAPAL16.001: short: 63 bytes, a VGA palette file holds 64"},
        {"no EGA.PLT",
         [](const fs::path& d) {
             WriteEgaCapture(d, Bytes(640 * 350, 0));
             fs::remove(d / "EGA.PLT");
         },
         {"EGA350SC.001"},
         "EGA.PLT: not found beside EGA350SC.001 nor in the current directory; name it with "
         "--ega-plt"},
        {"EGA.PLT of 63 colours",
         [](const fs::path& d) {
             WriteEgaCapture(d, Bytes(640 * 350, 0));
             WriteFile(d / "EGA.PLT", MemoryImage(Bytes(189, 0)));
         },
         {"EGA350SC.001"},
         "EGA.PLT: holds 189 data bytes, the table of 64 EGA colours needs 192"},
        {"capture index above 15",
         [](const fs::path& d) {
             Bytes raster(640 * 350, 0);
             raster[2 * 640 + 5] = 16;
             WriteEgaCapture(d, raster);
         },
         {"EGA350SC.001"},
         "EGA350SC.001: pixel (5, 2) has colour index 16, but EGAPAL16.001 gives only 16 colours"},
        {"TEMP.IMG without numbers",
         [](const fs::path& d) {
             WriteTempSmallFiles(d, 8, 8, "");
             WriteText(d / "TEMP.IMG", "rubbish\r\n");
             WriteFile(d / "TEMP.RAW", Bytes(64, 0));
         },
         {"--temp", "."},
         "./TEMP.IMG: damaged: no width and height in it"},
        {"short TEMP.RAW",
         [](const fs::path& d) {
             WriteTempSmallFiles(d, 64, 40, "");
             WriteFile(d / "TEMP.RAW", Bytes(100, 0));
         },
         {"--temp", "."},
         "./TEMP.RAW: short: 100 bytes, the 64x40 picture of TEMP.IMG needs 2560"},
        {"damaged GIF",
         [](const fs::path& d) { WriteText(d / "BAD.GIF", "GIF87a\x10"); },
         {"BAD.GIF"},
         "BAD.GIF: "},
        {"output directory missing",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData));
             WriteFile(d / "PIC.PLT", ResultPalette());
             fs::create_directory(d / "nowhere");
             fs::remove(d / "nowhere");
         },
         {"PIC.BLD", "-o", "nowhere/out.png"},
         "nowhere/out.png: cannot create a file beside it: No such file or directory"},
    };
}

TEST(ExportFailures, EachNamesTheFileAndLeavesNoPng) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        c.setUp(dir.Path());
        const std::vector<std::string> before = Listing(dir.Path());
        std::vector<std::string> args = c.arguments;
        if (std::find(args.begin(), args.end(), "-o") == args.end()) {
            args.insert(args.end(), {"-o", "out.png"});
        }
        const Outcome run = RunExport(dir.Path(), args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("huewarp-export: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Listing(dir.Path()), before) << "a file was left behind";
    }
}

TEST(ExportFailures, AFailureKeepsTheOldPng) {
    ScratchDir dir;
    WriteText(dir.Path() / "out.png", "an earlier export");
    WriteFile(dir.Path() / "PIC.BLD", MemoryImage(Bytes(640, 0), 64000));
    WriteFile(dir.Path() / "PIC.PLT", ResultPalette());
    EXPECT_EQ(RunExport(dir.Path(), {"PIC.BLD", "-o", "out.png"}).status, 1);
    EXPECT_EQ(ReadText(dir.Path() / "out.png"), "an earlier export");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PIC.BLD", "PIC.PLT", "out.png"}));
}

TEST(ExportCommandLine, WrongUsageIsStatusTwo) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"PIC.BLD"}, "no output file given"},
        {{"-o", "x.png"}, "no picture given"},
        {{"--frobnicate", "PIC.BLD", "-o", "x.png"}, "unknown option '--frobnicate'"},
        {{"PIC.BLD", "--size", "640x480", "-o", "x.png"}, "--size only goes with a raw picture"},
        {{"--raw", "A.RAW", "--size", "640by480", "-o", "x.png"}, "--size wants WIDTHxHEIGHT"},
        {{"--capture", "SHOT.001", "-o", "x.png"}, "cannot tell the kind of capture SHOT.001"},
        {{"--capture", "SHOT.001", "--kind", "Q", "-o", "x.png"}, "--kind wants E, X or V"},
        {{"--raw", "A.RAW", "--gif", "B.GIF", "-o", "x.png"}, "only one picture"},
        {{"PICTURE.TXT", "-o", "x.png"}, "cannot tell what PICTURE.TXT is"},
        {{"EGA350SC.001", "EGAPAL16.001", "-o", "x.png"}, "unexpected argument 'EGAPAL16.001'"},
        {{"PIC.BLD", "--ega-plt", "EGA.PLT", "-o", "x.png"},
         "--ega-plt only goes with an E or X capture"},
        {{"PIC.BLD", "-o"}, "-o needs a value"},
        {{"PIC.BLD", "-o", "PIC.PLT"}, "the output must be a .png file"},
        {{"PIC.BLD", "-o", "a.png", "--output=b.png"}, "--output given twice"},
        {{"PIC.BLD", "--aspect=yes", "-o", "x.png"}, "--aspect takes no value"},
        {{"PIC.BLD", "P1.PLT", "--palette", "P2.PLT", "-o", "x.png"}, "the palette is given twice"},
        {{"PIC.BLD", "P1.PLT", "P2.PLT", "-o", "x.png"}, "unexpected argument 'P2.PLT'"},
        {{"--gif", "A.GIF", "--palette", "P.PLT", "-o", "x.png"},
         "--palette does not go with work files or a GIF"},
        {{"PIC.BLD", "--temp-raw", "T.RAW", "-o", "x.png"}, "--temp-raw only goes with work files"},
        {{"PIC.BLD", "--kind", "E", "-o", "x.png"}, "--kind only goes with --capture"},
        {{"PIC.BLD", "--side-by-side", "NOTES.TXT", "-o", "x.png"},
         "cannot tell what NOTES.TXT is (--side-by-side)"},
        {{"--bad", "--help"}, "unknown option '--bad'"},
        {{"--", "-o", "x.png"}, "cannot tell what -o is"},
    };
    ScratchDir dir;
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        const Outcome run = RunExport(dir.Path(), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

// The program and both tools word a mistake on their command line the same way, on one line.
TEST(ExportCommandLine, TheThreeProgramsWordABadOptionAlike) {
    ScratchDir dir;
    const struct {
        const char* program;
        const char* name;
        int status;
    } programs[] = {{HUEWARP_PROGRAM_PATH, "huewarp", 64},
                    {HUEWARP_EXPORT_PATH, "huewarp-export", 2},
                    {HUEWARP_SAMPLES_PATH, "huewarp-samples", 2}};
    for (const auto& p : programs) {
        const Outcome option = RunProgram(p.program, dir.Path(), {"--frobnicate"});
        EXPECT_EQ(option.status, p.status) << p.name;
        EXPECT_EQ(option.err,
                  std::string(p.name) + ": unknown option '--frobnicate' (see --help)\n");
    }
    // Where a program takes no further argument, one given is named the same way.
    for (const auto& [program, name, arguments] :
         {std::tuple{HUEWARP_PROGRAM_PATH, "huewarp", std::vector<std::string>{"PIC"}},
          std::tuple{HUEWARP_SAMPLES_PATH, "huewarp-samples",
                     std::vector<std::string>{"a", "PIC"}}}) {
        const Outcome extra = RunProgram(program, dir.Path(), arguments);
        EXPECT_EQ(extra.err, std::string(name) + ": unexpected argument 'PIC' (see --help)\n");
    }
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

TEST(ExportCommandLine, HelpAndVersionStopTheReading) {
    ScratchDir dir;
    EXPECT_EQ(RunExport(dir.Path(), {"--help", "--bad"}).status, 0);
    const Outcome version = RunExport(dir.Path(), {"--version", "--output"});
    EXPECT_EQ(version.status, 0);
    // The version is the project's, the one the program's title screen shows.
    EXPECT_EQ(version.out, "huewarp-export " HUEWARP_VERSION "\n");
}

TEST(ExportCommandLine, HelpDescribesEveryInput) {
    ScratchDir dir;
    const Outcome run = RunExport(dir.Path(), {"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--raw", "--size", "--capture", "--temp", "--gif", "--ega-plt",
                               "--aspect", "--side-by-side", "-o"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
