// huewarp-export run as a program on files the tests write byte by byte; its PNGs are read
// back with libpng and its GIF input is made with giflib's encoder.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "formats/renderings.h"
#include "huewarp_version.h"
#include "support/program_run.h"
#include "support/stored_png.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// ---- Fixture helpers ----

class ScratchDir {
  public:
    // mkdtemp fills in the six X's in the string's own buffer and returns that buffer, so a unique
    // folder under the system temporary directory becomes the path.
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "huewarp-export-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    // Removes the folder with whatever the test and the program left in it.
    ~ScratchDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

void WriteFile(const fs::path& path, const Bytes& bytes) {
    // Binary mode writes the bytes exactly as given, replacing any earlier file of that name.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    // Reads the whole file; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// FDh, segment, offset, length (little-endian), then the data.
Bytes MemoryImage(const Bytes& data, std::uint16_t length, std::uint16_t segment = 0xA000) {
    // The two offset bytes are always zero; the length field is whatever the caller declares,
    // which may differ from data.size(), as the short BLD failure case uses to announce 64000
    // bytes over 100.
    Bytes bytes{
        0xFD, static_cast<std::uint8_t>(segment), static_cast<std::uint8_t>(segment >> 8), 0,
        0,    static_cast<std::uint8_t>(length),  static_cast<std::uint8_t>(length >> 8)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}
Bytes MemoryImage(const Bytes& data) {
    // Here the declared length is the real size of the data.
    return MemoryImage(data, static_cast<std::uint16_t>(data.size()));
}

using Rgb = std::array<int, 3>;

// A colour-register component as the PNG must show it.
int Eight(int v) {
    // Rounds to the nearest 8-bit value so that 63 maps to 255: 31 gives 125.48, so 125, and 32
    // gives 129.52, so 130.
    return static_cast<int>(std::lround(v * 255.0 / 63.0));
}
Rgb Eight(const Rgb& c) {
    return {Eight(c[0]), Eight(c[1]), Eight(c[2])};
}

// 256 distinct entries, each component 0..63.
Rgb ResultColour(int i) {
    // Red repeats every 64 entries, and green and blue alone would too, since 7 × 64 and 5 × 64
    // are multiples of 64; the added i / 64 in green keeps entry i apart from entry i + 64.
    return {i % 64, (i * 7 + i / 64) % 64, 63 - (i * 5) % 64};
}

// 256 colours of three bytes make 768 bytes, padded with zeros to 777, the upper end of the
// palette lengths the program accepts.
Bytes ResultPalette() {
    Bytes data;
    for (int i = 0; i < 256; ++i) {
        for (int c : ResultColour(i)) data.push_back(static_cast<std::uint8_t>(c));
    }
    data.resize(777, 0);
    return MemoryImage(data);
}

// A decoded picture as packed 8-bit RGB triples, row after row, whatever colour type the file
// stored.
struct Png {
    int width = 0;
    int height = 0;
    Bytes rgb;
    Rgb At(int x, int y) const {
        // Pixel (x, y) starts at byte (y × width + x) × 3; the size_t cast keeps the product out
        // of int arithmetic.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Png ReadPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    // libpng's simplified reader: the begin call reads only the header, and setting format to RGB
    // before the finish call asks libpng to convert indexed or other stored types, so all pictures
    // compare as colours.
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "libpng cannot read " << path << ": " << image.message;
        // On failure width and height stay 0, so the size assertions that follow fail instead of
        // reading pixels.
        return png;
    }
    image.format = PNG_FORMAT_RGB;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    // PNG_IMAGE_SIZE gives the buffer size for the image's width and height in the chosen RGB
    // format.
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed end to end; no background or colour map is needed for
    // RGB output.
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "libpng cannot decode " << path << ": " << image.message;
    }
    return png;
}

using testing_support::ProgramRun;
using testing_support::RunProgram;

ProgramRun RunExport(const fs::path& directory, const std::vector<std::string>& arguments,
                     std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    // The export program runs as its own process with directory as its working directory, so
    // relative names in the arguments resolve there; a file-size limit, when given, applies to
    // that process.
    return RunProgram(HUEWARP_EXPORT_PATH, directory, arguments, fileSizeLimit);
}

std::vector<std::string> Listing(const fs::path& directory) {
    // Names are sorted afterwards so two listings compare equal whatever order the directory
    // yields them in.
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
    // The picture goes into a memory image declaring exactly its 64000 bytes; index values are cut
    // to a byte.
    Bytes data;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) data.push_back(static_cast<std::uint8_t>(index(x, y)));
    }
    WriteFile(dir / "PIC.BLD", MemoryImage(data));
    WriteFile(dir / pltName, ResultPalette());
}

int BldPattern(int x, int y) {
    // Neighbouring pixels differ both across and down, and row 0 alone reaches all 256 entries,
    // since 3 has an inverse modulo 256 and the row is 320 wide.
    return (x * 3 + y * 5) % 256;
}

Bytes Raster(int width, int height, const std::function<int(int, int)>& index) {
    // A headerless picture, one byte per pixel, row after row, as raw renderings and captures are
    // stored.
    Bytes bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bytes.push_back(static_cast<std::uint8_t>(index(x, y)));
    }
    return bytes;
}

int CapturePattern(int x, int y) {
    // Blocks of 8 × 4 pixels in 16 colour indices, the most a capture's palette gives.
    return (x / 8 + y / 4) % 16;
}

// An EGA.PLT table unlike the usual one, so the test sees that the file is read.
Rgb OddEgaColour(int v) {
    // v, 63 - v and 3v mod 64 all stay within 0..63 for v up to 63.
    return {v, 63 - v, (v * 3) % 64};
}
Bytes OddEgaTable() {
    // 64 colours of three bytes: 192 data bytes, the length the program wants for EGA.PLT.
    Bytes data;
    for (int v = 0; v < 64; ++v) {
        for (int c : OddEgaColour(v)) data.push_back(static_cast<std::uint8_t>(c));
    }
    return MemoryImage(data);
}

// Register i holds EGA colour value 3i + 10 (mod 64) with the top bits set on odd entries:
// only bits 0 to 5 make the colour value.
std::uint8_t EgaRegister(int i) {
    // For example register 1 holds 13 | C0h; masking with 63 gives back 13, the entry of EGA.PLT
    // the capture shows.
    return static_cast<std::uint8_t>(((3 * i + 10) % 64) | (i % 2 ? 0xC0 : 0));
}
Bytes EgaPaletteRecord() {
    // 16 registers and the border byte make the 17 bytes of an EGA palette record.
    Bytes record;
    for (int i = 0; i < 16; ++i) record.push_back(EgaRegister(i));
    record.push_back(0x3F);  // the border: no colour of the picture
    return record;
}

Rgb VgaColour(int i) {
    // Components stay within 0..63 for the 16 indices: red runs 0 to 60, green 63 down to 3.
    return {i * 4, 63 - i * 4, (i * 11) % 64};
}
Bytes VgaPaletteFile() {
    Bytes bytes(16, 0xFF);  // the palette registers are not part of the colours
    // After the 16 register bytes come 16 colours of three bytes, 64 bytes in all.
    for (int i = 0; i < 16; ++i) {
        for (int c : VgaColour(i)) bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

void ExpectPixels(const Png& png, int width, int height, const std::function<Rgb(int, int)>& rgb) {
    // Sizes are asserted first so At below never reads past the pixel buffer.
    ASSERT_EQ(png.width, width);
    ASSERT_EQ(png.height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The increment runs only on a mismatch, so every wrong pixel is counted but only the
            // first three are reported by position.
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
    // The palette is named explicitly here; other tests leave it to be found.
    const ProgramRun run = RunExport(dir.Path(), {"PIC.BLD", "PIC.PLT", "-o", "pic.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // A successful export writes nothing to standard error.
    EXPECT_EQ(run.Err, "");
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
        // Colour i has red equal to the six-bit value under test, green 0 and blue 63, so blue
        // must show 255 in every case.
        data.insert(data.end(), {static_cast<std::uint8_t>(six), 0, 63});
    }
    // 768 bytes, the shortest palette accepted.
    data.resize(768, 0);
    // Column x shows colour x % 6, so columns 0 to 5 hold the six cases.
    WriteFile(dir.Path() / "PIC.BLD",
              MemoryImage(Raster(320, 200, [](int x, int) { return x % 6; })));
    WriteFile(dir.Path() / "PIC.PLT", MemoryImage(data));
    // No palette is named: the export has to find PIC.PLT beside the picture.
    ASSERT_EQ(RunExport(dir.Path(), {"PIC.BLD", "-o", "pic.png"}).Status, 0);
    const Png png = ReadPng(dir.Path() / "pic.png");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(png.At(i, 0), (Rgb{cases[i].second, 0, 255})) << "component " << cases[i].first;
    }
}

TEST(ExportResults, PaletteBesideTheBldIsFoundInAnyCase) {
    ScratchDir dir;
    // The palette is written as pic.plt in lower case while the picture is PIC.BLD.
    WriteBld(dir.Path(), BldPattern, "pic.plt");
    const ProgramRun run = RunExport(dir.Path(), {"PIC.BLD", "-o", "pic.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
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
    // Every rendering size in formats::Renderings is told by its file length alone; then 640x480
    // is also given with --size, and 100x30, which matches no rendering, with --size= as one
    // argument.
    for (const formats::Rendering& r : formats::Renderings)
        cases.push_back({r.Width, r.Height, {}});
    cases.push_back({640, 480, {"--size", "640x480"}});
    cases.push_back({100, 30, {"--size=100x30"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScratchDir dir;
        // The index varies across and down, so a wrong width would shift the colours.
        auto index = [&](int x, int y) { return (x + 2 * y) % 256; };
        WriteFile(dir.Path() / "MVGASCRN.RAW", Raster(c.width, c.height, index));
        WriteFile(dir.Path() / "MVGASCRN.PLT", ResultPalette());
        // --raw names the picture; the size option, the palette and the output follow it.
        std::vector<std::string> args{"--raw", "MVGASCRN.RAW"};
        args.insert(args.end(), c.sizeOption.begin(), c.sizeOption.end());
        args.insert(args.end(), {"MVGASCRN.PLT", "-o", "big.png"});
        const ProgramRun run = RunExport(dir.Path(), args);
        ASSERT_EQ(run.Status, 0) << run.Err;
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
    // The letter that starts the capture name picks its palette: E and X captures read a 17-byte
    // register record whose low six bits index EGA.PLT, V captures read their own colours. The
    // palette file carries the capture's number, and xgapal16.007 shows it is found in lower case.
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
        // VGA captures get the 64-byte file, the others the register record.
        WriteFile(dir.Path() / c.palette,
                  c.raster[0] == 'V' ? VgaPaletteFile() : EgaPaletteRecord());
        // EGA.PLT is written for the VGA capture too; its expected colours come from VgaColour, so
        // the table must not be used there.
        WriteFile(dir.Path() / "EGA.PLT", OddEgaTable());
        const ProgramRun run = RunExport(dir.Path(), {"--capture", c.raster, "-o", "src.png"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        ExpectPixels(ReadPng(dir.Path() / "src.png"), 640, c.height,
                     [&](int x, int y) { return Eight(c.colour(CapturePattern(x, y))); });
    }
}

TEST(ExportSources, EgaPltIsTakenFromWhereItIsNamed) {
    ScratchDir dir;
    // The capture and its record sit in caps and the colour table in tables, so the table is
    // neither beside the capture nor in the working directory.
    fs::create_directory(dir.Path() / "caps");
    fs::create_directory(dir.Path() / "tables");
    WriteFile(dir.Path() / "caps" / "EGA350SC.002", Raster(640, 350, CapturePattern));
    WriteFile(dir.Path() / "caps" / "EGAPAL16.002", EgaPaletteRecord());
    WriteFile(dir.Path() / "tables" / "my.plt", OddEgaTable());
    // Found by name, EGA.PLT named by --ega-plt, the option written with '='.
    const ProgramRun run =
        RunExport(dir.Path(), {"caps/EGA350SC.002", "--ega-plt=tables/my.plt", "-o", "src.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectPixels(ReadPng(dir.Path() / "src.png"), 640, 350, [](int x, int y) {
        return Eight(OddEgaColour(EgaRegister(CapturePattern(x, y)) & 63));
    });
}

// TEMP.PLT of 777 bytes: 16 colours, then what the buffer held; entry 255 white.
Rgb TempColour(int i) {
    // Used for indices 0..15 only, where every component stays within 0..63.
    return {(i * 9) % 64, 20, 63 - i};
}
void WriteTempSmallFiles(const fs::path& dir, int width, int height, const std::string& workDisk) {
    // Bytes 765 to 767 are colour 255; setting them to 63 makes it white while entries 16 to 254
    // stay zero.
    Bytes data(777, 0);
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) data[3 * i + c] = static_cast<std::uint8_t>(TempColour(i)[c]);
    }
    data[765] = data[766] = data[767] = 63;
    WriteFile(dir / "TEMP.PLT", MemoryImage(data));
    // Width and height each on a line of their own, surrounded by spaces and ended by CR LF.
    WriteText(dir / "TEMP.IMG",
              " " + std::to_string(width) + " \r\n " + std::to_string(height) + " \r\n");
    WriteText(dir / "TEMP.X&Y", " 0 \r\n 0 \r\n");
    // TEMP.DRV is written only when a work disk is named, ended by CR LF like the other small
    // files.
    if (!workDisk.empty()) WriteText(dir / "TEMP.DRV", workDisk + "\r\n");
}

TEST(ExportSources, WorkFilesFindTempRawOnTheWorkDisk) {
    ScratchDir dir;
    fs::create_directory(dir.Path() / "run");
    fs::create_directory(dir.Path() / "ramdisk");
    auto index = [](int x, int y) { return (x ^ y) % 16; };
    // The work disk is named as a folder with a trailing backslash; TEMP.RAW is expected in that
    // folder, here under a lower-case name.
    WriteTempSmallFiles(dir.Path() / "run", 200, 150, (dir.Path() / "ramdisk").string() + "\\");
    WriteFile(dir.Path() / "ramdisk" / "temp.raw", Raster(200, 150, index));
    // A TEMP.RAW beside the small files is not the one TEMP.DRV names.
    WriteFile(dir.Path() / "run" / "TEMP.RAW", Bytes(200 * 150, 3));
    // --temp names the folder of the small files, relative to the working directory.
    const ProgramRun run = RunExport(dir.Path(), {"--temp", "run", "-o", "temp.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectPixels(ReadPng(dir.Path() / "temp.png"), 200, 150,
                 [&](int x, int y) { return Eight(TempColour(index(x, y))); });
}

TEST(ExportSources, WorkFilesWithoutTempDrvUseTempRawBesideThem) {
    ScratchDir dir;
    WriteTempSmallFiles(dir.Path(), 64, 40, "");
    WriteFile(dir.Path() / "TEMP.RAW", Raster(64, 40, [](int x, int) { return x % 16; }));
    // A folder given as the picture is taken as work files without --temp.
    const ProgramRun run = RunExport(dir.Path(), {".", "-o", "temp.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectPixels(ReadPng(dir.Path() / "temp.png"), 64, 40,
                 [](int x, int) { return Eight(TempColour(x % 16)); });
}

// 8-bit colours well apart from each other; entry 0, black, is the screen's background.
const GifColorType GifColours[4] = {{0, 0, 0}, {255, 10, 20}, {7, 128, 9}, {250, 251, 252}};

int GifPattern(int x, int y) {
    return (x + y) % 4;
}

// A GIF87a through giflib's encoder: a screen of 30x20 in the four GifColours, its image at
// (left, top) of width x height pixels of GifPattern.
void WriteGif(const fs::path& path, int left = 0, int top = 0, int width = 30, int height = 20) {
    // Four entries give a colour resolution of 2 bits in the screen descriptor below.
    ColorMapObject* map = GifMakeMapObject(4, GifColours);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    // false selects GIF87a.
    EGifSetGifVersion(gif, false);
    // A 30x20 screen, colour resolution 2, background colour 0, with the global map.
    ASSERT_EQ(EGifPutScreenDesc(gif, 30, 20, 2, 0, map), GIF_OK);
    // The image at (left, top), not interlaced and without a local map.
    ASSERT_EQ(EGifPutImageDesc(gif, left, top, width, height, false, nullptr), GIF_OK);
    for (int y = 0; y < height; ++y) {
        std::vector<GifPixelType> row(static_cast<std::size_t>(width));
        // Rows are written one at a time, each of width indices from GifPattern.
        for (int x = 0; x < width; ++x) row[x] = static_cast<GifPixelType>(GifPattern(x, y));
        ASSERT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
    }
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
}

TEST(ExportSources, GifShowsItsOwnColours) {
    ScratchDir dir;
    WriteGif(dir.Path() / "PIC.GIF");
    const ProgramRun run = RunExport(dir.Path(), {"PIC.GIF", "-o", "gif.png"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // GIF colours are already 8 bits, so they are compared as they are, not through Eight.
    ExpectPixels(ReadPng(dir.Path() / "gif.png"), 30, 20, [&](int x, int y) {
        const GifColorType& c = GifColours[GifPattern(x, y)];
        return Rgb{c.Red, c.Green, c.Blue};
    });
}

// ---- Shape and comparison ----

TEST(ExportShape, AspectGivesTheFourByThreeScreenShape) {
    struct Case {
        int width, height, shownWidth, shownHeight;
    };
    // Widths under 640 are doubled and the shown height is three quarters of the shown width: 360
    // becomes 720 and 720 × 3 / 4 = 540; pictures 640 and 800 wide keep their width and get 480
    // and 600 rows.
    const Case cases[] = {{320, 400, 640, 480}, {360, 480, 720, 540}, {640, 350, 640, 480},
                          {640, 400, 640, 480}, {640, 480, 640, 480}, {800, 600, 800, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScratchDir dir;
        WriteFile(dir.Path() / "MVGASCRN.RAW",
                  Raster(c.width, c.height, [](int, int) { return 1; }));
        WriteFile(dir.Path() / "MVGASCRN.PLT", ResultPalette());
        const ProgramRun run = RunExport(dir.Path(), {"MVGASCRN.RAW", "--aspect", "-o", "a.png"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const Png png = ReadPng(dir.Path() / "a.png");
        EXPECT_EQ(png.width, c.shownWidth);
        EXPECT_EQ(png.height, c.shownHeight);
    }
}

TEST(ExportShape, AspectRepeatsWholePixels) {
    // Rows of the 320x200 picture are told apart by their colour: row y has index y.
    ScratchDir dir;
    // The left half shows the row index, the right half (x - 160) % 256, so the left half tells
    // rows apart and the right half columns.
    WriteBld(dir.Path(), [](int x, int y) { return x < 160 ? y : (x - 160) % 256; });
    ASSERT_EQ(RunExport(dir.Path(), {"PIC.BLD", "--aspect", "-o", "a.png"}).Status, 0);
    const Png png = ReadPng(dir.Path() / "a.png");
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // Each column is doubled: columns 2k and 2k + 1 show source column k.
    for (int x = 320; x < 640; ++x) {
        // Output column x shows source column x / 2, whose right-half index is x / 2 - 160.
        EXPECT_EQ(png.At(x, 0), Eight(ResultColour((x / 2 - 160) % 256))) << "column " << x;
    }
    // Each source row shows as 2 or 3 whole rows, in order, none left out.
    std::vector<int> repeats(200, 0);
    int previous = 0;
    for (int y = 0; y < 480; ++y) {
        int row = -1;
        for (int i = 0; i < 200; ++i) {
            // Finds the source row an output row shows by matching column 0 against all 200 row
            // colours, which are distinct.
            if (png.At(0, y) == Eight(ResultColour(i))) row = i;
        }
        // Source rows must appear in order, never going back.
        ASSERT_GE(row, previous) << "output row " << y;
        ASSERT_EQ(png.At(100, y), png.At(0, y)) << "output row " << y << " is not whole";
        // 480 / 200 = 2.4, so every source row must appear two or three times.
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
    // Worked rows for 320x200: shown row 2 takes (2 × 2 + 1) × 200 / 960 = 1000 / 960, so source
    // row 1, where the top edge gives 2 × 200 / 480 = 0. For 640x350, shown row 1 takes 3 × 350 /
    // 960 = 1.09, so 1, where the top edge gives 0. Shown column 1 of 640 from 320 takes 3 × 320 /
    // 1280 = 0.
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
        // Each case runs twice: rows told apart by their index and checked down the middle column,
        // then columns told apart and checked along the middle row.
        for (const bool byRow : {true, false}) {
            ScratchDir dir;
            // Rows (or columns) are told apart by their palette entry.
            const auto index = [byRow](int x, int y) { return (byRow ? y : x) % 256; };
            std::vector<std::string> args;
            // A width of 320 means the result picture, written as a BLD; other sizes are written
            // as a raw rendering with its palette.
            if (c.width == 320) {
                WriteBld(dir.Path(), index);
                args = {"PIC.BLD", "--aspect", "-o", "a.png"};
            } else {
                WriteFile(dir.Path() / "MVGASCRN.RAW", Raster(c.width, c.height, index));
                WriteFile(dir.Path() / "MVGASCRN.PLT", ResultPalette());
                args = {"MVGASCRN.RAW", "--aspect", "-o", "a.png"};
            }
            const ProgramRun run = RunExport(dir.Path(), args);
            ASSERT_EQ(run.Status, 0) << run.Err;
            const Png png = ReadPng(dir.Path() / "a.png");
            for (const auto& [shown, source] : byRow ? c.rows : c.columns) {
                // Indices wrap at 256, so a source row or column is checked by its colour modulo
                // 256.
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
    // Three exports each time, the pair side by side and each picture alone; the pair must be
    // exactly the source on the left, the result on its right, and black below the shorter one. As
    // stored the capture has 350 rows against the result's 200; with --aspect both have 480.
    for (const bool aspect : {false, true}) {
        SCOPED_TRACE(aspect ? "--aspect" : "as stored");
        std::vector<std::string> args{"PIC.BLD", "--side-by-side", "EGA350SC.001", "-o",
                                      "both.png"};
        std::vector<std::string> alone{"-o", "source.png", "EGA350SC.001"};
        std::vector<std::string> result{"-o", "result.png", "PIC.BLD"};
        if (aspect) {
            // --aspect goes at the end of all three argument lists alike.
            for (auto* list : {&args, &alone, &result}) list->push_back("--aspect");
        }
        ASSERT_EQ(RunExport(dir.Path(), args).Status, 0);
        ASSERT_EQ(RunExport(dir.Path(), alone).Status, 0);
        ASSERT_EQ(RunExport(dir.Path(), result).Status, 0);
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
                // The comparison adds 1 for each pixel that differs.
                wrong += both.At(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// ---- Indexed PNGs and palette files ----

using testing_support::StoredPng;

StoredPng ReadStoredPng(const fs::path& path) {
    // The shared reader gives the stored colour type, bit depth, palette and raw samples without
    // conversion; a failure to read is reported here as well.
    StoredPng png = testing_support::ReadStoredPng(path);
    EXPECT_TRUE(png.Read) << "libpng cannot read " << path;
    return png;
}

std::vector<Rgb> EightBitColours(int count, const std::function<Rgb(int)>& colour) {
    // Converts the first count colours of a six-bit palette to the 8-bit values the PNG holds.
    std::vector<Rgb> colours;
    for (int i = 0; i < count; ++i) colours.push_back(Eight(colour(i)));
    return colours;
}

Rgb EgaCaptureColour(int i) {
    // The colour a capture shows for source index i: the register's low six bits index the odd
    // EGA.PLT.
    return OddEgaColour(EgaRegister(i) & 63);
}

// Each kind of picture as an 8-bit indexed PNG: its own indices, its whole palette in order.
struct IndexedCase {
    const char* name;
    std::function<void(const fs::path&)> setUp;
    std::vector<std::string> arguments;  // the output is always out.png
    int width, height;
    // The index expected at each pixel.
    std::function<int(int, int)> index;
    std::vector<Rgb> palette;
};

std::vector<IndexedCase> IndexedCases() {
    // Index patterns used both to write the source and to check the stored indices.
    const auto rawIndex = [](int x, int y) { return (x * 7 + y) % 256; };
    const auto tempIndex = [](int x, int y) { return (x ^ y) % 16; };
    return {
        {"result",
         [](const fs::path& d) { WriteBld(d, BldPattern); },
         {"PIC.BLD"},
         320,
         200,
         BldPattern,
         EightBitColours(256, ResultColour)},
        // --aspect takes whole pixels (320 columns to 640, 200 rows to 480): the indices stay.
        {"result on the 4:3 screen",
         [](const fs::path& d) { WriteBld(d, BldPattern); },
         {"PIC.BLD", "--aspect"},
         640,
         480,
         [](int x, int y) { return BldPattern(x / 2, (2 * y + 1) * 200 / 960); },
         EightBitColours(256, ResultColour)},
        {"rendering",
         [&](const fs::path& d) {
             WriteFile(d / "MVGASCRN.RAW", Raster(360, 480, rawIndex));
             WriteFile(d / "MVGASCRN.PLT", ResultPalette());
         },
         {"MVGASCRN.RAW"},
         360,
         480,
         rawIndex,
         EightBitColours(256, ResultColour)},
        {"EGA capture",
         [](const fs::path& d) {
             WriteFile(d / "EGA350SC.001", Raster(640, 350, CapturePattern));
             WriteFile(d / "EGAPAL16.001", EgaPaletteRecord());
             WriteFile(d / "EGA.PLT", OddEgaTable());
         },
         {"EGA350SC.001"},
         640,
         350,
         CapturePattern,
         EightBitColours(16, EgaCaptureColour)},
        {"VGA capture",
         [](const fs::path& d) {
             WriteFile(d / "VGA480SC.001", Raster(640, 480, CapturePattern));
             WriteFile(d / "VGAPAL16.001", VgaPaletteFile());
         },
         {"VGA480SC.001"},
         640,
         480,
         CapturePattern,
         EightBitColours(16, VgaColour)},
        {"work files",
         [&](const fs::path& d) {
             WriteTempSmallFiles(d, 64, 40, "");
             WriteFile(d / "TEMP.RAW", Raster(64, 40, tempIndex));
         },
         {"--temp", "."},
         64,
         40,
         tempIndex,
         EightBitColours(16, TempColour)},
        // A GIF's colours are of 8 bits already; its table has four entries.
        {"GIF",
         [](const fs::path& d) { WriteGif(d / "PIC.GIF"); },
         {"PIC.GIF"},
         30,
         20,
         GifPattern,
         [] {
             std::vector<Rgb> colours;
             for (const GifColorType& c : GifColours) colours.push_back({c.Red, c.Green, c.Blue});
             return colours;
         }()},
    };
}

// The palette must match in order and length, so a 16-colour picture gets a 16-entry table, not
// 256.
TEST(ExportIndexed, EachPictureKeepsItsIndicesAndItsPalette) {
    for (const IndexedCase& c : IndexedCases()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        c.setUp(dir.Path());
        std::vector<std::string> args = c.arguments;
        args.insert(args.end(), {"-o", "out.png"});
        const ProgramRun run = RunExport(dir.Path(), args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const StoredPng png = ReadStoredPng(dir.Path() / "out.png");
        EXPECT_EQ(png.ColourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.BitDepth, 8);
        EXPECT_EQ(png.Palette, c.palette);
        ASSERT_EQ(png.Width, c.width);
        ASSERT_EQ(png.Height, c.height);
        // One sample per pixel at 8 bits.
        ASSERT_EQ(png.Samples.size(), static_cast<std::size_t>(c.width) * c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (png.Samples[static_cast<std::size_t>(y) * c.width + x] != c.index(x, y) &&
                    ++wrong <= 3) {
                    ADD_FAILURE() << "index at (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// True colour where it is asked for, and where no one palette holds the picture; the pixels
// are the same colours either way.
TEST(ExportIndexed, TrueColourWhereAskedOrWithoutOnePalette) {
    ScratchDir dir;
    WriteBld(dir.Path(), BldPattern);
    WriteFile(dir.Path() / "EGA350SC.001", Raster(640, 350, CapturePattern));
    WriteFile(dir.Path() / "EGAPAL16.001", EgaPaletteRecord());
    WriteFile(dir.Path() / "EGA.PLT", OddEgaTable());
    // An image in the middle of its screen lies on the background colour.
    WriteGif(dir.Path() / "SMALL.GIF", 5, 4, 10, 8);
    // Three runs: --rgb asked for; a result beside a capture, 320 + 640 = 960 wide and as high as
    // the capture's 350 rows, their palettes differing; and the 10x8 GIF image at (5, 4) on its
    // 30x20 screen.
    const struct {
        std::vector<std::string> arguments;
        int width, height;
    } cases[] = {
        {{"PIC.BLD", "--rgb", "-o", "out.png"}, 320, 200},
        {{"PIC.BLD", "--side-by-side", "EGA350SC.001", "-o", "out.png"}, 960, 350},
        {{"SMALL.GIF", "-o", "out.png"}, 30, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        const ProgramRun run = RunExport(dir.Path(), c.arguments);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const StoredPng png = ReadStoredPng(dir.Path() / "out.png");
        EXPECT_EQ(png.ColourType, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(png.BitDepth, 8);
        EXPECT_EQ(png.Width, c.width);
        EXPECT_EQ(png.Height, c.height);
    }
    // out.png now holds the last case, the small GIF.
    const Png small = ReadPng(dir.Path() / "out.png");
    ExpectPixels(small, 30, 20, [](int x, int y) {
        // The image covers x from 5 to 14 and y from 4 to 11, its own pixel (0, 0) being screen
        // pixel (5, 4); everything outside shows colour 0.
        const bool inImage = x >= 5 && x < 15 && y >= 4 && y < 12;
        const GifColorType& c = GifColours[inImage ? GifPattern(x - 5, y - 4) : 0];
        return Rgb{c.Red, c.Green, c.Blue};
    });
    // The true-colour result must show the same colours as the indexed one.
    ASSERT_EQ(RunExport(dir.Path(), {"PIC.BLD", "--rgb", "-o", "rgb.png"}).Status, 0);
    ExpectPixels(ReadPng(dir.Path() / "rgb.png"), 320, 200,
                 [](int x, int y) { return Eight(ResultColour(BldPattern(x, y))); });
}

// The colours a palette file holds, in order, read as each format's readers read it.
std::vector<Rgb> ReadPaletteFile(const fs::path& path) {
    // The format is chosen by extension; anything other than .act, .gpl and .pal is read as hex
    // lines.
    const std::string text = ReadText(path);
    std::vector<Rgb> colours;
    const std::string extension = path.extension().string();
    if (extension == ".act") {
        // 768 bytes of colours, then two bytes of count and two of transparent index.
        EXPECT_EQ(text.size(), 772u);
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        // Both counts are big-endian: 16 colours are stored as 00h 10h.
        const int count = byte(768) * 256 + byte(769);
        EXPECT_EQ(byte(770) * 256 + byte(771), 0xFFFF) << "no transparent colour";
        for (int i = 0; i < count; ++i)
            colours.push_back({byte(3 * i), byte(3 * i + 1), byte(3 * i + 2)});
        // Colour slots past the count must be zero.
        for (std::size_t i = 3 * count; i < 768; ++i) EXPECT_EQ(byte(i), 0) << "past the colours";
        return colours;
    }
    std::istringstream lines(text);
    std::string line;
    if (extension == ".gpl") {
        std::getline(lines, line);
        EXPECT_EQ(line, "GIMP Palette");
        while (std::getline(lines, line)) {
            // Only the first line is the header; blank, comment, Name: and Columns: lines carry no
            // colour.
            if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 ||
                line.rfind("Columns:", 0) == 0) {
                continue;
            }
            Rgb c{};
            // Reads the three decimal components; any text after them on the line is ignored.
            std::istringstream(line) >> c[0] >> c[1] >> c[2];
            colours.push_back(c);
        }
    } else if (extension == ".pal") {
        EXPECT_NE(text.find("\r\n"), std::string::npos) << "lines end with CR LF";
        std::string header, version;
        int count = 0;
        // The header word, the format's version word and then the colour count.
        lines >> header >> version >> count;
        EXPECT_EQ(header, "JASC-PAL");
        EXPECT_EQ(version, "0100");
        for (int i = 0; i < count; ++i) {
            Rgb c{};
            lines >> c[0] >> c[1] >> c[2];
            colours.push_back(c);
        }
        // Trailing white space is allowed, but nothing else after the last colour.
        lines >> std::ws;
        EXPECT_TRUE(lines.eof()) << "nothing after the colours";
    } else {
        while (std::getline(lines, line)) {
            EXPECT_EQ(line.size(), 6u) << line;
            // Each line is RRGGBB in hex: 1F3F00 gives 31, 63, 0.
            colours.push_back({std::stoi(line.substr(0, 2), nullptr, 16),
                               std::stoi(line.substr(2, 2), nullptr, 16),
                               std::stoi(line.substr(4, 2), nullptr, 16)});
        }
    }
    return colours;
}

TEST(ExportPalettes, EachFormatHoldsThePaletteInIndexOrder) {
    ScratchDir dir;
    WriteBld(dir.Path(), BldPattern);
    WriteFile(dir.Path() / "VGA480SC.001", Raster(640, 480, CapturePattern));
    WriteFile(dir.Path() / "VGAPAL16.001", VgaPaletteFile());
    const struct {
        const char* picture;
        std::vector<Rgb> colours;
    } pictures[] = {{"PIC.BLD", EightBitColours(256, ResultColour)},
                    {"VGA480SC.001", EightBitColours(16, VgaColour)}};
    // Every format for a 256-colour result and for a 16-colour VGA capture; each file is removed
    // so the next run starts without it.
    for (const auto& p : pictures) {
        for (const char* extension : {".gpl", ".pal", ".act", ".hex"}) {
            SCOPED_TRACE(std::string(p.picture) + " " + extension);
            const std::string name = std::string("colours") + extension;
            // Only the palette: no -o.
            const ProgramRun run = RunExport(dir.Path(), {p.picture, "--palette-out", name});
            ASSERT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(ReadPaletteFile(dir.Path() / name), p.colours);
            fs::remove(dir.Path() / name);
        }
    }
    // With the PNG, the extension told in any case; the PNG's table is the same palette.
    ASSERT_EQ(
        RunExport(dir.Path(), {"PIC.BLD", "--palette-out", "PIC.GPL", "-o", "pic.png"}).Status, 0);
    const std::string gpl = ReadText(dir.Path() / "PIC.GPL");
    // The Name line carries the picture's stem, PIC.
    EXPECT_EQ(gpl.rfind("GIMP Palette\nName: PIC\n", 0), 0u) << gpl;
    EXPECT_EQ(ReadStoredPng(dir.Path() / "pic.png").Palette, EightBitColours(256, ResultColour));
}

// One call exports a result and the rendering into a folder, each PNG named by its picture.
TEST(ExportFolders, OneCallExportsEachPictureIntoTheFolder) {
    ScratchDir dir;
    WriteBld(dir.Path(), BldPattern);
    WriteFile(dir.Path() / "MVGASCRN.RAW", Raster(800, 600, [](int x, int) { return x % 256; }));
    WriteFile(dir.Path() / "MVGASCRN.PLT", ResultPalette());
    WriteFile(dir.Path() / "OTHER.PLT", ResultPalette());
    fs::create_directory(dir.Path() / "pngs");
    // Each PNG is named after its picture's stem in lower case; --aspect before the pictures
    // applies to each of them, turning 320x200 into 640x480 and leaving 800x600 as it is.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::pair<int, int>>> written;  // name, size
    } cases[] = {
        {{"--aspect", "PIC.BLD", "MVGASCRN.RAW", "-o", "pngs"},
         {{"pngs/pic.png", {640, 480}}, {"pngs/mvgascrn.png", {800, 600}}}},
        // A palette file after its picture; the folder with its slash.
        {{"PIC.BLD", "OTHER.PLT", "--raw", "MVGASCRN.RAW", "-o", "pngs/"},
         {{"pngs/pic.png", {320, 200}}, {"pngs/mvgascrn.png", {800, 600}}}},
        {{"MVGASCRN.RAW", "-o", "."}, {{"mvgascrn.png", {800, 600}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        const ProgramRun run = RunExport(dir.Path(), c.arguments);
        ASSERT_EQ(run.Status, 0) << run.Err;
        for (const auto& [name, size] : c.written) {
            const StoredPng png = ReadStoredPng(dir.Path() / name);
            EXPECT_EQ(png.ColourType, PNG_COLOR_TYPE_PALETTE) << name;
            EXPECT_EQ(std::pair(png.Width, png.Height), size) << name;
            // Each written file is removed so the emptiness check below catches any extra file in
            // pngs.
            fs::remove(dir.Path() / name);
        }
        // The third case writes into the working directory itself, so pngs must stay empty.
        EXPECT_TRUE(fs::is_empty(dir.Path() / "pngs"));
    }
    // Two pictures of one name keep their extensions apart.
    fs::copy_file(dir.Path() / "PIC.BLD", dir.Path() / "MVGASCRN.BLD");
    // Both pictures have the stem MVGASCRN, so each PNG name takes the source's extension after a
    // hyphen, in lower case.
    ASSERT_EQ(RunExport(dir.Path(), {"MVGASCRN.BLD", "MVGASCRN.RAW", "-o", "pngs"}).Status, 0);
    EXPECT_EQ(Listing(dir.Path() / "pngs"),
              (std::vector<std::string>{"mvgascrn-bld.png", "mvgascrn-raw.png"}));
}

// ---- Failures ----

struct FailureCase {
    const char* name;
    std::function<void(const fs::path&)> setUp;
    std::vector<std::string> arguments;  // the output is always out.png
    std::string message;                 // the whole line after "huewarp-export: ", or its start
};

void WriteEgaCapture(const fs::path& dir, const Bytes& raster) {
    // An EGA capture with its register record and colour table, the raster as given.
    WriteFile(dir / "EGA350SC.001", raster);
    WriteFile(dir / "EGAPAL16.001", EgaPaletteRecord());
    WriteFile(dir / "EGA.PLT", OddEgaTable());
}

// A whole 320x200 result without a header, for cases that damage only something else.
const Bytes GoodBldData = Raster(320, 200, BldPattern);

// A GIF87a made byte by byte that declares a screen and an image of the given sizes, with a
// table of two colours and an image of nothing but a clear code and the end code: it is small,
// and decoding what it declares would take long.
Bytes DeclaredGif(int screenWidth, int screenHeight, int imageWidth, int imageHeight) {
    // A little-endian 16-bit field, as GIF stores all sizes.
    const auto word = [](int v) {
        return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    };
    Bytes gif{'G', 'I', 'F', '8', '7', 'a'};
    // After the screen size come the flags 80h (a global table of 2 colours), background 0 and
    // aspect 0, the table black then white, the image separator, its position (0, 0) and size;
    // then no local table, minimum code size 2, one data block of one byte, its terminator and the
    // trailer. 2Ch packs the clear code 4 and the end code 5 as 3-bit codes: 4 | 5 << 3 = 44.
    for (const Bytes& part : {word(screenWidth), word(screenHeight), Bytes{0x80, 0, 0},
                              Bytes{0, 0, 0, 255, 255, 255}, Bytes{','}, word(0), word(0),
                              word(imageWidth), word(imageHeight), Bytes{0, 2, 1, 0x2C, 0, ';'}}) {
        gif.insert(gif.end(), part.begin(), part.end());
    }
    return gif;
}

std::vector<FailureCase> FailureCases() {
    // Each case sets up a folder and gives the arguments and the expected message; the test adds
    // -o out.png where the arguments name no output.
    return {
        {"missing picture",
         [](const fs::path&) {},
         {"PIC.BLD", "PIC.PLT"},
         "PIC.BLD: cannot open: No such file or directory"},
        // The palette beside it is looked for only once the picture was read.
        {"missing picture, its palette not given",
         [](const fs::path& d) { WriteFile(d / "PIC.PLT", ResultPalette()); },
         {"PIC.BLD"},
         "PIC.BLD: cannot open: No such file or directory"},
        {"missing picture and palette",
         [](const fs::path&) {},
         {"--raw", "MVGASCRN.RAW"},
         "MVGASCRN.RAW: cannot open: No such file or directory"},
        {"missing GIF",
         [](const fs::path&) {},
         {"--gif", "NONE.GIF"},
         "NONE.GIF: cannot open: No such file or directory"},
        // The sizes are checked as they are declared, before any pixel is decoded.
        {"GIF declaring 2048x32767",
         [](const fs::path& d) { WriteFile(d / "BIG.GIF", DeclaredGif(2048, 32767, 2048, 32767)); },
         {"BIG.GIF"},
         "BIG.GIF: a logical screen of 2048x32767 is too large to show"},
        {"GIF image larger than its screen",
         [](const fs::path& d) { WriteFile(d / "BIG.GIF", DeclaredGif(16, 16, 2048, 32767)); },
         {"BIG.GIF"},
         "BIG.GIF: a logical screen of 2048x32767 is too large to show"},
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
             // The header is honest, but 1000 bytes are too few for a result.
             WriteFile(d / "PIC.BLD", MemoryImage(Bytes(1000, 1)));
             WriteFile(d / "PIC.PLT", ResultPalette());
         },
         {"PIC.BLD"},
         "PIC.BLD: holds 1000 data bytes, a 320x200 picture needs 64000"},
        {"bld cut inside its header",
         [](const fs::path& d) {
             // Only three bytes, the tag and part of the segment, short of the seven-byte header.
             WriteFile(d / "PIC.BLD", {0xFD, 0, 0xA0});
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.BLD: too short for a memory-image header (3 bytes, 7 needed)"},
        {"wrong memory-image tag",
         [](const fs::path& d) {
             Bytes bytes = MemoryImage(GoodBldData);
             // Only the tag byte is changed.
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
             // A raw picture is named first, so PIC.BLD lands where its palette belongs.
             WriteFile(d / "MVGASCRN.RAW", Bytes(128000, 0));
         },
         {"--raw", "MVGASCRN.RAW", "PIC.BLD"},
         "PIC.BLD: holds 64000 data bytes: not a 256-colour palette (768 to 777 bytes), but a "
         "320x200 picture"},
        {"palette longer than the program writes",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData));
             // 778 data bytes, one past the longest palette accepted.
             WriteFile(d / "PIC.PLT", MemoryImage(Bytes(778, 0)));
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.PLT: holds 778 data bytes: not a 256-colour palette (768 to 777 bytes)"},
        {"palette component above 63",
         [](const fs::path& d) {
             WriteFile(d / "PIC.BLD", MemoryImage(GoodBldData));
             Bytes palette = ResultPalette();
             // Byte 7 is the first after the header, colour 13 starts 39 bytes later and its green
             // is one further. BldPattern first gives 13 at (175, 0), since 3 × 175 = 525 = 2 ×
             // 256 + 13.
             palette[7 + 3 * 13 + 1] = 64;  // green of colour 13
             WriteFile(d / "PIC.PLT", palette);
         },
         {"PIC.BLD", "PIC.PLT"},
         "PIC.PLT: colour 13 (used by pixel (175, 0) of PIC.BLD) has a component of 64, above 63"},
        {"ambiguous raw size",
         [](const fs::path& d) {
             // 64000 bytes is the length of no rendering but splits into whole rows of several
             // sizes; 360 is left out of the list because 64000 / 360 is not a whole number of
             // rows.
             WriteFile(d / "MVGASCRN.RAW", Bytes(64000, 0));
             WriteFile(d / "MVGASCRN.PLT", ResultPalette());
         },
         {"--raw", "MVGASCRN.RAW", "MVGASCRN.PLT"},
         "MVGASCRN.RAW: 64000 bytes is not a whole picture; as whole rows it fits 320x400, "
         "640x350, 640x400, 640x480 or 800x600 (an interrupted rendering?)"},
        {"raw length of no size",
         [](const fs::path& d) {
             // 1001 bytes is the length of no rendering and splits into whole rows of none.
             WriteFile(d / "MVGASCRN.RAW", Bytes(1001, 0));
             WriteFile(d / "MVGASCRN.PLT", ResultPalette());
         },
         {"--raw", "MVGASCRN.RAW", "MVGASCRN.PLT"},
         "MVGASCRN.RAW: 1001 bytes fits none of the picture sizes 320x400 (128000), 360x480 "
         "(172800), 640x350 (224000), 640x400 (256000), 640x480 (307200), 800x600 (480000)"},
        {"raw of another size than given",
         [](const fs::path& d) {
             // 307200 = 640 × 480, while --size asks for 640x400.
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
             // Overwrites the 17-byte record with 10 bytes.
             WriteFile(d / "EGAPAL16.001", Bytes(10, 1));
         },
         {"EGA350SC.001"},
         "EGAPAL16.001: short: 10 bytes, an EGA palette record holds 17"},
        {"short VGA palette file",
         [](const fs::path& d) {
             WriteFile(d / "VGA480SC.001", Bytes(640 * 480, 0));
             // 63 bytes, one short of the 16 register bytes and 48 colour bytes.
             WriteFile(d / "VGAPAL16.001", Bytes(63, 1));
         },
         {"VGA480SC.001"},
         "VGAPAL16.001: short: 63 bytes, a VGA palette file holds 64"},
        {"no EGA.PLT",
         [](const fs::path& d) {
             WriteEgaCapture(d, Bytes(640 * 350, 0));
             // EGA.PLT is removed again, so it is neither beside the capture nor in the working
             // directory, the same folder here.
             fs::remove(d / "EGA.PLT");
         },
         {"EGA350SC.001"},
         "EGA.PLT: not found beside EGA350SC.001 nor in the current directory; name it with "
         "--ega-plt"},
        {"EGA.PLT of 63 colours",
         [](const fs::path& d) {
             WriteEgaCapture(d, Bytes(640 * 350, 0));
             // 189 = 63 × 3 data bytes.
             WriteFile(d / "EGA.PLT", MemoryImage(Bytes(189, 0)));
         },
         {"EGA350SC.001"},
         "EGA.PLT: holds 189 data bytes, the table of 64 EGA colours needs 192"},
        {"capture index above 15",
         [](const fs::path& d) {
             Bytes raster(640 * 350, 0);
             // Byte 2 × 640 + 5 is pixel (5, 2).
             raster[2 * 640 + 5] = 16;
             WriteEgaCapture(d, raster);
         },
         {"EGA350SC.001"},
         "EGA350SC.001: pixel (5, 2) has colour index 16, but EGAPAL16.001 gives only 16 colours"},
        {"TEMP.IMG without numbers",
         [](const fs::path& d) {
             WriteTempSmallFiles(d, 8, 8, "");
             // TEMP.IMG is replaced by text without numbers.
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
             // Creating and then removing the folder leaves a name that does not exist when the
             // export runs.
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
        // -o out.png is added only where a case names no output of its own.
        if (std::find(args.begin(), args.end(), "-o") == args.end()) {
            args.insert(args.end(), {"-o", "out.png"});
        }
        const ProgramRun run = RunExport(dir.Path(), args);
        EXPECT_EQ(run.Status, 1);
        // rfind from position 0 tests that the line starts with the program name and the case's
        // message.
        EXPECT_EQ(run.Err.rfind("huewarp-export: " + c.message, 0), 0u) << run.Err;
        // Exactly one line on standard error.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_EQ(run.Out, "");
        // Nothing may be added to the folder, neither a PNG nor any other file.
        EXPECT_EQ(Listing(dir.Path()), before) << "a file was left behind";
    }
}

// A file that cannot be written whole (here past a file-size limit, as on a full disk) is
// named with the system's reason and leaves nothing behind, the PNG and the palette file alike.
TEST(ExportFailures, AFullDiskIsNamedAndLeavesNothing) {
    ScratchDir dir;
    WriteBld(dir.Path(), BldPattern);
    const std::vector<std::string> before = Listing(dir.Path());
    // The expected reason is the system's text for EFBIG, the error a write past the file-size
    // limit reports.
    const std::string reason = std::strerror(EFBIG);
    const struct {
        std::vector<std::string> arguments;
        const char* file;
    } cases[] = {{{"PIC.BLD", "-o", "out.png"}, "out.png"},
                 {{"PIC.BLD", "--rgb", "-o", "out.png"}, "out.png"},
                 {{"PIC.BLD", "--palette-out", "colours.act"}, "colours.act"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Room for the PNG's header but not its pixels; for 100 of the table's 772 bytes.
        const ProgramRun run = RunExport(dir.Path(), c.arguments, 100);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err,
                  "huewarp-export: " + std::string(c.file) + ": cannot write: " + reason + "\n");
        EXPECT_EQ(Listing(dir.Path()), before) << "a file was left behind";
    }
}

TEST(ExportFailures, AFailureKeepsTheOldPng) {
    ScratchDir dir;
    WriteText(dir.Path() / "out.png", "an earlier export");
    // The BLD announces 64000 bytes over only 640, so the export fails after the output name is
    // known; the earlier out.png must stay untouched.
    WriteFile(dir.Path() / "PIC.BLD", MemoryImage(Bytes(640, 0), 64000));
    WriteFile(dir.Path() / "PIC.PLT", ResultPalette());
    EXPECT_EQ(RunExport(dir.Path(), {"PIC.BLD", "-o", "out.png"}).Status, 1);
    EXPECT_EQ(ReadText(dir.Path() / "out.png"), "an earlier export");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PIC.BLD", "PIC.PLT", "out.png"}));
}

TEST(ExportCommandLine, WrongUsageIsStatusTwo) {
    // Each case must end with status 2 and its message somewhere on standard error; all run in one
    // empty folder, which must stay empty.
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
        {{"PIC.BLD", "-o", "nowhere"}, "the output must be a .png file or an existing folder"},
        {{"PIC.BLD", "MVGASCRN.RAW", "--size", "640x480", "-o", "."},
         "--size goes with one picture only"},
        {{"PIC.BLD", "MVGASCRN.RAW", "--palette-out", "p.gpl", "-o", "."},
         "--palette-out goes with one picture only"},
        {{"PIC.BLD", "NOTES.TXT", "NOTES2.TXT", "-o", "."}, "cannot tell what NOTES2.TXT is"},
        {{"PIC.BLD", "--palette-out", "p.txt"},
         "--palette-out wants a name ending in .gpl, .pal, .act or .hex"},
        {{"PIC.BLD", "--palette-out", "p.gpl", "--side-by-side", "EGA350SC.001", "-o", "x.png"},
         "--palette-out takes the palette of one picture"},
    };
    ScratchDir dir;
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        const ProgramRun run = RunExport(dir.Path(), args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    }
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

TEST(ExportCommandLine, HelpAndVersionStopTheReading) {
    ScratchDir dir;
    // --help and --version stop reading the arguments: the unknown option after --help and the
    // --output without a value after --version are never looked at.
    EXPECT_EQ(RunExport(dir.Path(), {"--help", "--bad"}).Status, 0);
    const ProgramRun version = RunExport(dir.Path(), {"--version", "--output"});
    EXPECT_EQ(version.Status, 0);
    // The version is the project's, the one the program's title screen shows.
    EXPECT_EQ(version.Out, "huewarp-export " HUEWARP_VERSION "\n");
}

TEST(ExportCommandLine, HelpDescribesEveryInput) {
    ScratchDir dir;
    const ProgramRun run = RunExport(dir.Path(), {"--help"});
    EXPECT_EQ(run.Status, 0);
    // Each input kind and option must be named in the help text on standard output.
    for (const char* option : {"--raw", "--size", "--capture", "--temp", "--gif", "--ega-plt",
                               "--aspect", "--side-by-side", "-o"}) {
        EXPECT_NE(run.Out.find(option), std::string::npos) << option;
    }
}

}  // namespace
