// The sample generator: its reduction to a palette, and the files huewarp-samples writes,
// read back with giflib's decoder and shown by huewarp-export.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/ega_palette.h"
#include "samples/dither.h"
#include "samples/palettes.h"
#include "samples/sample_set.h"
#include "samples/scenes.h"
#include "support/scenario.h"
#include "ui/session.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Reads a whole file as bytes; a file that cannot be opened yields an empty vector, which the
// comparisons below report as a mismatch rather than a crash.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs program in a child process inside cwd with standard output sent to /dev/null, passing
// program itself as argv[0]. The child exits with 127 when chdir or execv fails; the parent waits
// and returns the exit status, or -1 when the child did not exit normally, as when killed by a
// signal.
int RunProgram(const char* program, const std::vector<std::string>& arguments,
               const fs::path& cwd) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Reduction ----

samples::FloatImage Flat(int width, int height, samples::Colour colour) {
    samples::FloatImage image(width, height);
    for (auto& pixel : image.pixels) pixel = colour;
    return image;
}

// The mean of channel k of the palette colours over a block.
double BlockMean(const samples::ReducedImage& reduced, int x0, int y0, int w, int h, int k) {
    // Indices are stored row by row with width as the stride; palette components are 6-bit, so the
    // mean lies on the 0 to 63 scale, and a 16 by 64 block divides by 1024.
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            sum +=
                reduced
                    .palette[reduced.indices[static_cast<std::size_t>(y) * reduced.width + x]][k];
        }
    }
    return sum / (w * h);
}

TEST(SampleReduction, ErrorDiffusionKeepsTheToneOfAGreyRamp) {
    // Black and white only: the local share of white has to follow the ramp.
    samples::FloatImage ramp(256, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            const float v = x / 255.0f;
            ramp.At(x, y) = {v, v, v};
        }
    }
    const std::vector<samples::Rgb6> blackWhite{{0, 0, 0}, {63, 63, 63}};
    const samples::ReducedImage reduced = samples::DitherFloydSteinberg(ramp, blackWhite);
    ASSERT_EQ(reduced.indices.size(), 256u * 64u);
    // Each band covers 16 columns whose ramp values average (band + 7.5) / 255; on the 0 to 63
    // scale band 0 wants about 1.85 and band 240 about 61.15. Only red is checked, the ramp being
    // grey.
    for (int band = 0; band < 256; band += 16) {
        const double wanted = (band + 7.5) / 255.0 * 63;
        EXPECT_NEAR(BlockMean(reduced, band, 0, 16, 64, 0), wanted, 1.5) << "band at " << band;
    }
}

TEST(SampleReduction, ErrorDiffusionMixesCornersIntoAnyColour) {
    // A colour none of the eight corners of the colour cube is near, mixed from them.
    std::vector<samples::Rgb6> corners;
    for (int i = 0; i < 8; ++i) {
        // Bits 1, 2 and 4 of i turn red, green and blue fully on, so i = 5 gives (63, 0, 63) and
        // the eight entries are the cube's corners.
        corners.push_back({static_cast<std::uint8_t>(i & 1 ? 63 : 0),
                           static_cast<std::uint8_t>(i & 2 ? 63 : 0),
                           static_cast<std::uint8_t>(i & 4 ? 63 : 0)});
    }
    const samples::Colour colour{0.3f, 0.6f, 0.2f};
    const samples::ReducedImage reduced =
        samples::DitherFloydSteinberg(Flat(64, 64, colour), corners);
    for (int k = 0; k < 3; ++k) {
        // Over the whole 64 by 64 block the mix must average 18.9, 37.8 and 12.6, each within half
        // a step.
        EXPECT_NEAR(BlockMean(reduced, 0, 0, 64, 64, k), colour[k] * 63, 0.5) << "component " << k;
    }
}

TEST(SampleReduction, MedianCutFindsTheColoursOfAFewColourPicture) {
    const samples::Colour colours[] = {
        {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0.5f, 1}};  // dark to bright order differs
    samples::FloatImage image(40, 40);
    for (int y = 0; y < 40; ++y) {
        // Each row holds every colour in one ten-pixel stripe, and the stripes shift by one colour
        // per row, so all four cover the picture evenly.
        for (int x = 0; x < 40; ++x) image.At(x, y) = colours[(x / 10 + y) % 4];
    }
    std::vector<samples::Rgb6> palette = samples::MedianCutPalette(image, 4);
    std::sort(palette.begin(), palette.end());
    // Half of full green is 31.5 on the 6-bit scale and is expected as 32; both lists are sorted
    // since palette order is not part of the check.
    std::vector<samples::Rgb6> wanted{{0, 0, 0}, {63, 63, 63}, {63, 0, 0}, {0, 32, 63}};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(palette, wanted);
    // Asking for more colours than the picture has still gives a full palette.
    EXPECT_EQ(samples::MedianCutPalette(image, 16).size(), 16u);
}

TEST(SampleReduction, EgaRegistersByUseKeepTheColoursUsed) {
    // Half the picture in EGA colour value 9, half in 36.
    samples::FloatImage image(20, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const samples::Rgb6 c = samples::EgaColour(x < 10 ? 9 : 36);
            // The 6-bit EGA colours are turned back into 0 to 1 floats so the picture holds
            // exactly those two colours.
            image.At(x, y) = {c[0] / 63.0f, c[1] / 63.0f, c[2] / 63.0f};
        }
    }
    const samples::EgaRegisters registers = samples::EgaRegistersByUse(image);
    std::vector<int> values(registers.begin(), registers.end());
    EXPECT_NE(std::find(values.begin(), values.end(), 9), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), 36), values.end());
    std::sort(values.begin(), values.end());
    // After sorting, unique returns the end only when no value repeats, and the last value is the
    // largest, which must stay below 64.
    EXPECT_EQ(std::unique(values.begin(), values.end()), values.end()) << "a value twice";
    EXPECT_LT(values.back(), 64);
}

// ---- The photo ----

// The photo shows the landscape with square pixels: its middle is the 4:3 scene of the same
// height, pixel for pixel, and the sides show more of the landscape rather than a stretched
// or cut picture.
TEST(SamplePhoto, ThePhotoIsTheLandscapeWithSquarePixels) {
    testing_support::TempDir dir;
    ASSERT_EQ(RunProgram(HUEWARP_SAMPLES_PATH, {"--photo", "photo.png"}, dir.Path()), 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.Path() / "photo.png").c_str()));
    // The format is set after the header is read and before PNG_IMAGE_SIZE, which sizes the buffer
    // from it: three bytes per pixel here.
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(samples::PhotoWidth));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(samples::PhotoHeight));
    Bytes rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));

    // The 4:3 scene as tall as the photo is PhotoHeight * 4 / 3 columns wide and centred, so left
    // is the margin on each side; a height of 600, for instance, would give an 800-column scene.
    const int screenWidth = samples::PhotoHeight * 4 / 3;
    const int left = (samples::PhotoWidth - screenWidth) / 2;
    const samples::FloatImage screen = samples::DrawLandscape(screenWidth, samples::PhotoHeight);
    int worst = 0;
    // Every seventh row and fifth column of the scene is compared with the photo shifted by left,
    // allowing one step of rounding on the 0 to 255 scale.
    for (int y = 0; y < samples::PhotoHeight; y += 7) {
        for (int x = 0; x < screenWidth; x += 5) {
            for (int k = 0; k < 3; ++k) {
                const int expected = static_cast<int>(std::lround(screen.At(x, y)[k] * 255));
                const int got =
                    rgb[(static_cast<std::size_t>(y) * samples::PhotoWidth + left + x) * 3 + k];
                worst = std::max(worst, std::abs(got - expected));
            }
        }
    }
    EXPECT_LE(worst, 1) << "the middle of the photo is not the scene of the 4:3 screen";
    // The sides are landscape too: the sky at the top left is not black.
    EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 60);

    // The photo alone: not with a folder of samples.
    EXPECT_EQ(RunProgram(HUEWARP_SAMPLES_PATH, {"--photo", "p.png", "out"}, dir.Path()), 2);
    EXPECT_EQ(RunProgram(HUEWARP_SAMPLES_PATH, {"--photo", "p.gif"}, dir.Path()), 2);
}

// ---- The files ----

class SampleFiles : public ::testing::Test {
  protected:
    // The generator runs once for the whole suite in a fresh folder from mkdtemp, which fills in
    // the XXXXXX of pattern in place; the status is kept so each test fails on a bad run instead
    // of reading missing files.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "huewarp-samples-XXXXXX").string();
        directory_ = new fs::path(mkdtemp(pattern.data()));
        status_ = RunProgram(HUEWARP_SAMPLES_PATH, {"out"}, *directory_);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*directory_);
        delete directory_;
        // The pictures built by SampleOf are freed here too, and the pointer reset so a later run
        // of the suite builds them again.
        delete samples_;
        samples_ = nullptr;
    }
    static fs::path Out() { return *directory_ / "out"; }
    // The generator's pictures, made again in this process (only for the tests that compare).
    static const samples::Sample& SampleOf(const std::string& file) {
        // The samples are built on first use, once per suite, and looked up by file name; a name
        // not among them throws.
        if (!samples_) samples_ = new std::vector<samples::Sample>(samples::MakeSamples());
        for (const samples::Sample& s : *samples_) {
            if (s.file == file) return s;
        }
        throw std::runtime_error("no sample " + file);
    }

    static fs::path* directory_;
    static int status_;
    static std::vector<samples::Sample>* samples_;
};
fs::path* SampleFiles::directory_ = nullptr;
int SampleFiles::status_ = -1;
std::vector<samples::Sample>* SampleFiles::samples_ = nullptr;

TEST_F(SampleFiles, AllFilesHaveTheirSizes) {
    ASSERT_EQ(status_, 0);
    // Rasters hold one byte per pixel, 640 * 350 = 224000 for the EGA capture; VGAPAL16.001 is 16
    // bytes then 16 colours of three components, 16 + 48 = 64; EGA.PLT is a 7-byte header and a
    // 192-byte table.
    const std::map<std::string, std::uintmax_t> sizes{
        {"EGA350SC.001", 640 * 350}, {"EGAPAL16.001", 17},        {"XGA480SC.001", 640 * 480},
        {"XGAPAL16.001", 17},        {"VGA480SC.001", 640 * 480}, {"VGAPAL16.001", 64},
        {"EGA.PLT", 7 + 192}};
    for (const auto& [name, size] : sizes) {
        ASSERT_TRUE(fs::exists(Out() / name)) << name;
        EXPECT_EQ(fs::file_size(Out() / name), size) << name;
    }
    EXPECT_TRUE(fs::exists(Out() / "SPHERES.GIF"));
    EXPECT_TRUE(fs::exists(Out() / "LANDSC4.GIF"));
}

TEST_F(SampleFiles, CapturesHoldSixteenColourPictures) {
    ASSERT_EQ(status_, 0);
    for (const char* name : {"EGA350SC.001", "XGA480SC.001", "VGA480SC.001"}) {
        SCOPED_TRACE(name);
        const Bytes raster = ReadBytes(Out() / name);
        EXPECT_EQ(raster, SampleOf(name).picture.indices);
        EXPECT_TRUE(
            std::all_of(raster.begin(), raster.end(), [](std::uint8_t i) { return i < 16; }));
        // A dithered scene uses most of its colours, not one or two.
        std::vector<bool> used(16);
        for (std::uint8_t i : raster) used[i] = true;
        EXPECT_GE(std::count(used.begin(), used.end(), true), 12);
    }
    for (const char* name : {"EGAPAL16.001", "XGAPAL16.001"}) {
        const Bytes record = ReadBytes(Out() / name);
        ASSERT_EQ(record.size(), 17u);
        // Every byte of a 17-byte record is a colour value below 64 and the first 16 are all
        // different; the seventeenth is only range-checked.
        EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](std::uint8_t v) {
            return v < 64;
        })) << name;
        EXPECT_EQ(std::set<std::uint8_t>(record.begin(), record.begin() + 16).size(), 16u)
            << name << ": 16 different colour values";
    }
    const Bytes vga = ReadBytes(Out() / "VGAPAL16.001");
    ASSERT_EQ(vga.size(), 64u);
    // The 48 colour components after the first 16 bytes are 6-bit values.
    EXPECT_TRUE(std::all_of(vga.begin() + 16, vga.end(), [](std::uint8_t v) { return v <= 63; }));
}

TEST_F(SampleFiles, EgaPltIsTheStandardTableAsAMemoryImage) {
    ASSERT_EQ(status_, 0);
    // The expected file is the seven header bytes followed by the standard table, compared as a
    // whole.
    Bytes wanted{0xFD, 0, 0, 0, 0, 192, 0};
    const auto table = formats::StandardEgaTable();
    wanted.insert(wanted.end(), table.begin(), table.end());
    EXPECT_EQ(ReadBytes(Out() / "EGA.PLT"), wanted);
}

// What one GIF should hold: its size, the entries of its global colour map and whether its single
// image is interlaced.
struct GifCase {
    const char* name;
    int width, height, colours;
    bool interlaced;
};

TEST_F(SampleFiles, GiflibReadsTheGifsBackAsGif87a) {
    ASSERT_EQ(status_, 0);
    const GifCase cases[] = {{"SPHERES.GIF", 640, 480, 16, false},
                             {"LANDSC4.GIF", 320, 200, 4, true}};
    for (const GifCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Out() / c.name;
        const Bytes bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 6u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        ASSERT_NE(gif, nullptr) << GifErrorString(error);
        // DGifSlurp decodes the image into SavedImages so the raster can be compared whole;
        // giflib's error text names any failure.
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
        EXPECT_STREQ(DGifGetGifVersion(gif), GIF87_STAMP);
        EXPECT_EQ(gif->SWidth, c.width);
        EXPECT_EQ(gif->SHeight, c.height);
        ASSERT_NE(gif->SColorMap, nullptr);
        EXPECT_EQ(gif->SColorMap->ColorCount, c.colours);
        ASSERT_EQ(gif->ImageCount, 1);
        const SavedImage& image = gif->SavedImages[0];
        EXPECT_EQ(image.ImageDesc.Interlace, c.interlaced);
        EXPECT_EQ(image.ImageDesc.Width, c.width);
        EXPECT_EQ(image.ImageDesc.Height, c.height);
        EXPECT_EQ(image.ExtensionBlockCount, 0);
        // giflib puts interlaced rows back in order: the pictures must match row for row.
        const samples::ReducedImage& picture = SampleOf(c.name).picture;
        const Bytes decoded(image.RasterBits, image.RasterBits + c.width * c.height);
        EXPECT_EQ(decoded, picture.indices);
        // Each 8-bit component gives the 6-bit one back when divided by 4.
        for (int i = 0; i < c.colours; ++i) {
            const GifColorType& colour = gif->SColorMap->Colors[i];
            // Each 8-bit component divided by 4 must give the 6-bit value back; 63, for example,
            // must be stored as 252 to 255.
            EXPECT_EQ(colour.Red / 4, picture.palette[i][0]);
            EXPECT_EQ(colour.Green / 4, picture.palette[i][1]);
            EXPECT_EQ(colour.Blue / 4, picture.palette[i][2]);
        }
        DGifCloseFile(gif, &error);
    }
}

TEST_F(SampleFiles, ExportShowsTheCapturesInTheColoursOfTheirPalettes) {
    ASSERT_EQ(status_, 0);
    const auto table = formats::StandardEgaTable();
    const Bytes egaRecord = ReadBytes(Out() / "EGAPAL16.001");
    const Bytes vgaFile = ReadBytes(Out() / "VGAPAL16.001");
    struct Case {
        const char* raster;
        int height;
        std::function<int(int, int)> component;  // of colour i, component k (0..63)
    };
    // Colour i of the EGA capture is the value at egaRecord[i], looked up as three components at 3
    // * value in the standard table; in the VGA capture it is read directly at 16 + 3 * i.
    const Case cases[] = {
        {"EGA350SC.001", 350, [&](int i, int k) { return table[3 * egaRecord[i] + k]; }},
        {"VGA480SC.001", 480, [&](int i, int k) { return vgaFile[16 + 3 * i + k]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raster);
        // Export runs in the output folder and overwrites check.png for each case.
        ASSERT_EQ(RunProgram(HUEWARP_EXPORT_PATH, {c.raster, "-o", "check.png"}, Out()), 0);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string png = (Out() / "check.png").string();
        ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
        image.format = PNG_FORMAT_RGB;
        Bytes rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, static_cast<unsigned>(c.height));
        const Bytes raster = ReadBytes(Out() / c.raster);
        int wrong = 0;
        for (std::size_t p = 0; p < raster.size(); ++p) {
            for (int k = 0; k < 3; ++k) {
                // A 6-bit component c must appear as lround(c * 255 / 63): 63 gives 255 and 32
                // gives 129.5, rounded to 130. Mismatches are counted over every pixel instead of
                // stopping at the first.
                const long wanted = std::lround(c.component(raster[p], k) * 255.0 / 63.0);
                wrong += rgb[3 * p + k] != wanted;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace

// ---- The remembered nearest colours change nothing ----

// Whole runs on the sample GIFs, each with the engine remembering its answers and with every
// pixel searched in full: the saved picture, its palette and the 800x600 rendering agree byte
// for byte, for both block sizes and cutoffs from exact matches only to the widest.
TEST_F(SampleFiles, CachedAndFullSearchesWriteTheSameFiles) {
    ASSERT_EQ(status_, 0);
    struct Case {
        const char* gif;
        int cutoff;
        char matrix;
    };
    const Case cases[] = {{"SPHERES.GIF", 40, 'A'}, {"SPHERES.GIF", 1, 'B'},
                          {"SPHERES.GIF", 99, 'B'}, {"SPHERES.GIF", 12, 'A'},
                          {"LANDSC4.GIF", 40, 'B'}, {"LANDSC4.GIF", 5, 'A'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gif << " cutoff " << c.cutoff << " " << c.matrix);
        // written[0] gathers the files of the cached run, written[1] those of the full search.
        std::map<std::string, Bytes> written[2];
        for (const bool cached : {true, false}) {
            // Each pass runs in its own folder holding only copies of the GIF and EGA.PLT, so
            // neither sees the other's output.
            testing_support::TempDir dir;
            fs::copy_file(Out() / c.gif, dir.Path() / c.gif);
            fs::copy_file(Out() / "EGA.PLT", dir.Path() / "EGA.PLT");
            testing_support::Scenario scenario;
            scenario.Keys = std::string(" G{Enter}PIC{Enter}") + std::to_string(c.cutoff) +
                            "{Enter}" + c.matrix +
                            "{Enter}Y{idle 100000}{Esc}{idle 100000}YF{idle 100000}n";
            // Switching the engine between Adaptive shortcuts and None before the run is the only
            // difference between the two passes.
            scenario.PrepareColour = [cached](steps::ColourRun& run) {
                run.Engine.SetShortcuts(cached ? engine::ShortcutOrder::Adaptive
                                               : engine::ShortcutOrder::None);
            };
            const auto run = testing_support::RunScenario(dir.Path(), scenario);
            // The screen text is added to the failure message.
            ASSERT_EQ(run.ExitStatus, 0) << run.Screen();
            for (const char* name : {"PIC.BLD", "PIC.PLT", "MVGASCRN.RAW", "MVGASCRN.PLT"}) {
                written[cached ? 0 : 1][name] = ReadBytes(dir.Path() / name);
            }
        }
        // 480000 bytes are 800 * 600 pixels at one byte each; checking the size first matters
        // because a file never written reads back empty in both passes and would compare equal.
        ASSERT_EQ(written[0]["MVGASCRN.RAW"].size(), 480000u);
        // written[1] is indexed by the same four names, filled in both passes.
        for (const auto& [name, bytes] : written[0]) {
            EXPECT_EQ(bytes, written[1][name]) << name;
        }
    }
}
