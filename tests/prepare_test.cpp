// huewarp-prepare run as a program on pictures the tests make with the formats' own libraries
// (libpng, libjpeg, giflib, libwebp, stb_image_write); what it writes is read back
// independently: GIFs with giflib, captures byte by byte with the standard EGA table, and the
// program itself converts a prepared GIF and a prepared capture to the end.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <stb_image_write.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "formats/ega_palette.h"
#include "huewarp_version.h"
#include "support/gif_fixture.h"
#include "support/program_run.h"
#include "support/scenario.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// ---- Pictures the tests draw ----

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};
using Drawing = std::function<Rgba(int x, int y)>;

struct Picture {
    int width = 0;
    int height = 0;
    Drawing draw;
};

constexpr Rgba Red{220, 30, 30}, Green{30, 200, 60}, Blue{40, 60, 210}, Grey{128, 128, 128},
    White{250, 250, 250}, Sky{30, 60, 170};

// Four flat quadrants: red, green / blue, grey.
Picture Quadrants(int width, int height) {
    return {width, height, [width, height](int x, int y) {
                const bool right = x >= width / 2;
                const bool bottom = y >= height / 2;
                return bottom ? (right ? Grey : Blue) : (right ? Green : Red);
            }};
}

// A white disc of `diameter` pixels in the middle of a blue picture.
Picture Disc(int width, int height, double diameter) {
    return {width, height, [=](int x, int y) {
                const double dx = x + 0.5 - width / 2.0;
                const double dy = y + 0.5 - height / 2.0;
                return dx * dx + dy * dy <= diameter * diameter / 4 ? White : Sky;
            }};
}

// A smooth left-to-right ramp from dark teal to light orange.
Picture Ramp(int width, int height) {
    return {width, height, [width](int x, int) {
                const double t = static_cast<double>(x) / (width - 1);
                auto mix = [t](int from, int to) {
                    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
                };
                return Rgba{mix(10, 250), mix(80, 180), mix(90, 40)};
            }};
}

// ---- Writing them with each format's own library ----

Bytes PngFile(const Picture& picture, int bitDepth, bool alpha) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), bitDepth,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);  // no gAMA, no sRGB: as many editors write them
    const int channels = alpha ? 4 : 3;
    const int bytesPerSample = bitDepth / 8;
    Bytes row(static_cast<std::size_t>(picture.width * channels * bytesPerSample));
    for (int y = 0; y < picture.height; ++y) {
        std::size_t at = 0;
        for (int x = 0; x < picture.width; ++x) {
            const Rgba c = picture.draw(x, y);
            const std::uint8_t samples[] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < channels; ++k) {
                // 16 bits: the 8-bit value times 257, big-endian, so 128 stays half way.
                for (int b = 0; b < bytesPerSample; ++b) row[at++] = samples[k];
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// The IHDR of a PNG declaring `width` x `height`, and a few bytes of picture data.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&file](const char* type, const Bytes& data) {
        const std::uint32_t length = static_cast<std::uint32_t>(data.size());
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back((length >> shift) & 0xFF);
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        file.insert(file.end(), typed.begin(), typed.end());
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back((crc >> shift) & 0xFF);
    };
    Bytes ihdr;
    for (const std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back((v >> shift) & 0xFF);
    }
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00});
    chunk("IEND", {});
    return file;
}

// An EXIF block (TIFF, little-endian) holding only the orientation.
Bytes ExifOrientation(int orientation) {
    return {'E',
            'x',
            'i',
            'f',
            0,
            0,
            'I',
            'I',
            42,
            0,
            8,
            0,
            0,
            0,  // header, IFD0 at 8
            1,
            0,  // one entry
            0x12,
            0x01,
            3,
            0,
            1,
            0,
            0,
            0,  // 0x0112, SHORT, 1
            static_cast<std::uint8_t>(orientation),
            0,
            0,
            0,  // its value
            0,
            0,
            0,
            0};  // no next IFD
}

enum class JpegInk { Rgb, AdobeCmyk };

Bytes JpegFile(const Picture& picture, JpegInk ink = JpegInk::Rgb, int orientation = 1) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    const bool cmyk = ink == JpegInk::AdobeCmyk;
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (cmyk) jpeg_set_colorspace(&info, JCS_CMYK);  // with Adobe's APP14 block
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (orientation != 1) {
        const Bytes exif = ExifOrientation(orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    Bytes row(static_cast<std::size_t>(picture.width * info.input_components));
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            const Rgba c = picture.draw(x, y);
            std::uint8_t* p = &row[static_cast<std::size_t>(x * info.input_components)];
            if (cmyk) {
                // Adobe's inverted inks: 255 is no ink. Colours with one channel full keep
                // black ink off: cyan, magenta, yellow are 255 minus red, green, blue.
                const int k = std::max({c.r, c.g, c.b});
                for (int i = 0; i < 3; ++i) {
                    const int channel = i == 0 ? c.r : i == 1 ? c.g : c.b;
                    p[i] = static_cast<std::uint8_t>(k == 0 ? 255 : channel * 255 / k);
                }
                p[3] = static_cast<std::uint8_t>(k);
            } else {
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// A GIF of one or more frames, each filling the screen in the colours it draws (at most 256;
// 89a when there is more than one frame, with a graphic control block before each).
Bytes GifFile(const std::vector<Picture>& frames) {
    const Picture& first = frames.front();
    std::vector<GifColorType> table;
    std::vector<std::vector<GifByteType>> indices;
    for (const Picture& frame : frames) {
        std::vector<GifByteType> pixels;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const Rgba c = frame.draw(x, y);
                const GifColorType colour{c.r, c.g, c.b};
                auto same = [&colour](const GifColorType& t) {
                    return t.Red == colour.Red && t.Green == colour.Green && t.Blue == colour.Blue;
                };
                auto found = std::find_if(table.begin(), table.end(), same);
                if (found == table.end()) found = table.insert(table.end(), colour);
                pixels.push_back(static_cast<GifByteType>(found - table.begin()));
            }
        }
        indices.push_back(pixels);
    }
    table.resize(256, GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(256, table.data());
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &file,
        [](GifFileType* g, const GifByteType* data, int length) {
            auto* out = static_cast<Bytes*>(g->UserData);
            out->insert(out->end(), data, data + length);
            return length;
        },
        &error);
    const bool animated = frames.size() > 1;
    EGifSetGifVersion(gif, animated);
    EGifPutScreenDesc(gif, first.width, first.height, 8, 0, map);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (animated) {
            const GifByteType control[] = {0, 10, 0, 0};  // no disposal, 0.1 s, no transparency
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(gif, 0, 0, first.width, first.height, false, nullptr);
        for (int y = 0; y < first.height; ++y) {
            EGifPutLine(gif, &indices[f][static_cast<std::size_t>(y * first.width)], first.width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

std::vector<std::uint8_t> RgbaSamples(const Picture& picture) {
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba c = picture.draw(x, y);
            samples.insert(samples.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return samples;
}

Bytes WebpFile(const Picture& picture) {
    const std::vector<std::uint8_t> samples = RgbaSamples(picture);
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(samples.data(), picture.width, picture.height,
                                                    picture.width * 4, &out);
    Bytes file(out, out + size);
    WebPFree(out);
    return file;
}

Bytes BmpFile(const Picture& picture) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba c = picture.draw(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    Bytes file;
    stbi_write_bmp_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<Bytes*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &file, picture.width, picture.height, 3, rgb.data());
    return file;
}

Bytes Cut(Bytes file, double kept) {
    file.resize(static_cast<std::size_t>(file.size() * kept));
    return file;
}

// ---- Running the tool ----

testing_support::ProgramRun Prepare(const fs::path& dir, const std::vector<std::string>& arguments,
                                    std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    return testing_support::RunProgram(HUEWARP_PREPARE_PATH, dir, arguments, fileSizeLimit);
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// ---- Reading what it wrote ----

using Rgb8 = std::array<int, 3>;

// A source as the program will see it: its raster in 8-bit colours.
struct Source {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb8> colours;  // of each index
    Rgb8 At(int x, int y) const {
        return colours[indices[static_cast<std::size_t>(y) * width + x]];
    }
    std::set<int> IndicesUsed() const { return {indices.begin(), indices.end()}; }
};

int Eight(int sixBit) {
    return static_cast<int>(std::lround(sixBit * 255.0 / 63.0));
}

Source ReadGif(const fs::path& path) {
    const Bytes file = ReadBytes(path);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a") << path;
    const testing_support::GiflibImage gif = testing_support::DecodeWithGiflib(file);
    EXPECT_EQ(gif.Width, gif.ScreenWidth);
    EXPECT_EQ(gif.Height, gif.ScreenHeight);
    Source source{gif.Width, gif.Height, gif.Pixels, {}};
    for (const testing_support::Rgb8& c : gif.GlobalTable) {
        // The program divides each byte by 4: that is the colour it shows.
        source.colours.push_back({Eight(c.R / 4), Eight(c.G / 4), Eight(c.B / 4)});
    }
    return source;
}

enum class Kind { Ega, Xga, Vga };

struct CaptureNames {
    const char* as;
    const char* raster;
    const char* palette;
    int height;
};
CaptureNames NamesOf(Kind kind) {
    switch (kind) {
        case Kind::Ega:
            return {"ega", "EGA350SC", "EGAPAL16", 350};
        case Kind::Xga:
            return {"xga", "XGA480SC", "XGAPAL16", 480};
        case Kind::Vga:
            break;
    }
    return {"vga", "VGA480SC", "VGAPAL16", 480};
}

std::string Numbered(const char* prefix, int number) {
    char name[16];
    std::snprintf(name, sizeof name, "%s.%03d", prefix, number);
    return name;
}

Source ReadCapture(const fs::path& dir, Kind kind, int number = 1) {
    const CaptureNames names = NamesOf(kind);
    Source source{640, names.height, ReadBytes(dir / Numbered(names.raster, number)), {}};
    EXPECT_EQ(source.indices.size(), 640u * names.height);
    const Bytes palette = ReadBytes(dir / Numbered(names.palette, number));
    if (kind == Kind::Vga) {
        EXPECT_EQ(palette.size(), 64u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(palette[static_cast<std::size_t>(i)], i);
            const std::uint8_t* c = &palette[static_cast<std::size_t>(16 + 3 * i)];
            EXPECT_LE(std::max({c[0], c[1], c[2]}), 63);
            source.colours.push_back({Eight(c[0]), Eight(c[1]), Eight(c[2])});
        }
    } else {
        EXPECT_EQ(palette.size(), 17u);
        EXPECT_EQ(palette[16], 0);  // the border
        const auto table = formats::StandardEgaTable();
        for (int i = 0; i < 16; ++i) {
            const int value = palette[static_cast<std::size_t>(i)];
            EXPECT_LE(value, 63);
            const std::uint8_t* c = &table[static_cast<std::size_t>(3 * (value & 63))];
            source.colours.push_back({Eight(c[0]), Eight(c[1]), Eight(c[2])});
        }
    }
    for (const int index : source.IndicesUsed()) EXPECT_LT(index, 16);
    return source;
}

bool Near(const Rgb8& got, const Rgba& wanted, int tolerance) {
    return std::abs(got[0] - wanted.r) <= tolerance && std::abs(got[1] - wanted.g) <= tolerance &&
           std::abs(got[2] - wanted.b) <= tolerance;
}

// The mean colour of a square of the source around (x, y): what the eye sees of a dither.
Rgb8 MeanAround(const Source& source, int x, int y, int half = 6) {
    Rgb8 sum{0, 0, 0};
    int count = 0;
    for (int sy = y - half; sy <= y + half; ++sy) {
        for (int sx = x - half; sx <= x + half; ++sx) {
            const Rgb8 c = source.At(sx, sy);
            for (int k = 0; k < 3; ++k) sum[k] += c[k];
            ++count;
        }
    }
    for (int& s : sum) s = (s + count / 2) / count;
    return sum;
}

// The rectangle holding every pixel `inside` picks.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};
Box BoxOf(const Source& source, const std::function<bool(const Rgb8&)>& inside) {
    Box box;
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            if (!inside(source.At(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

bool IsBlack(const Rgb8& c) {
    return c[0] + c[1] + c[2] <= 12;
}
// White disc against the blue: red is what tells them apart.
bool IsDisc(const Rgb8& c) {
    return c[0] >= 140;
}

// ---- The formats it reads ----

struct FormatCase {
    const char* name;
    std::function<Bytes(const Picture&)> write;
    int tolerance;  // JPEG's own loss comes on top of the reduction's
};

const FormatCase Formats[] = {
    {"picture.png", [](const Picture& p) { return PngFile(p, 8, false); }, 12},
    {"deep.png", [](const Picture& p) { return PngFile(p, 16, true); }, 12},
    {"photo.jpg", [](const Picture& p) { return JpegFile(p); }, 16},
    {"old.gif", [](const Picture& p) { return GifFile({p}); }, 12},
    {"drawing.bmp", BmpFile, 12},
    {"web.webp", WebpFile, 12},
};

// Every format comes out with its four quadrants in place and in their colours: the grey of
// the 16-bit PNG stays half way (its values are sRGB, not linear light).
TEST(PrepareReads, EveryFormatWithItsColoursInPlace) {
    for (const FormatCase& format : Formats) {
        SCOPED_TRACE(format.name);
        TempDir dir;
        WriteBytes(dir.Path() / format.name, format.write(Quadrants(400, 300)));
        const auto run = Prepare(dir.Path(), {format.name, "out.gif"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Out.find("out.gif (640x480,"), std::string::npos) << run.Out;
        const Source gif = ReadGif(dir.Path() / "out.gif");
        ASSERT_EQ(gif.width, 640);
        ASSERT_EQ(gif.height, 480);
        EXPECT_LE(gif.colours.size(), 16u);
        const std::pair<std::array<int, 2>, Rgba> spots[] = {
            {{160, 120}, Red}, {{480, 120}, Green}, {{160, 360}, Blue}, {{480, 360}, Grey}};
        for (const auto& [at, colour] : spots) {
            const Rgb8 got = MeanAround(gif, at[0], at[1]);
            EXPECT_TRUE(Near(got, colour, format.tolerance))
                << "at " << at[0] << "," << at[1] << ": " << got[0] << " " << got[1] << " "
                << got[2];
        }
    }
}

// ---- Shape on the 4:3 screen ----

struct Target {
    std::vector<std::string> arguments;  // --as and --size
    std::function<Source(const fs::path& dir)> read;
    int width, height;
};

std::vector<Target> Targets() {
    auto gif = [](const fs::path& dir) { return ReadGif(dir / "disc.gif"); };
    return {
        {{}, gif, 640, 480},
        {{"--size", "320x200"}, gif, 320, 200},
        {{"--size=800x300"}, gif, 800, 300},
        {{"--as", "ega"},
         [](const fs::path& dir) { return ReadCapture(dir, Kind::Ega); },
         640,
         350},
        {{"--as=xga"}, [](const fs::path& dir) { return ReadCapture(dir, Kind::Xga); }, 640, 480},
        {{"--as", "vga"},
         [](const fs::path& dir) { return ReadCapture(dir, Kind::Vga); },
         640,
         480},
    };
}

// A raster pixel is 4 / width of the screen's width and 3 / height of its height.
double ScreenAspectOf(const Box& box, const Target& target) {
    return (box.Width() * 4.0 / target.width) / (box.Height() * 3.0 / target.height);
}

// A disc stays round on the screen, whatever the raster's pixels, for a wide and a tall
// picture; letterboxing leaves black bars exactly where the picture's shape leaves room.
TEST(PrepareShape, LetterboxedDiscStaysRoundOnEveryRaster) {
    struct Shape {
        int width, height;
        double diameter;
    };
    for (const Shape shape : {Shape{800, 400, 300}, Shape{300, 600, 240}}) {
        for (const Target& target : Targets()) {
            SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height << " into "
                                            << target.width << "x" << target.height);
            TempDir dir;
            WriteBytes(dir.Path() / "disc.png",
                       PngFile(Disc(shape.width, shape.height, shape.diameter), 8, false));
            std::vector<std::string> arguments = {"disc.png"};
            arguments.insert(arguments.end(), target.arguments.begin(), target.arguments.end());
            const auto run = Prepare(dir.Path(), arguments);
            ASSERT_EQ(run.Status, 0) << run.Err;
            const Source source = target.read(dir.Path());
            ASSERT_EQ(source.width, target.width);
            ASSERT_EQ(source.height, target.height);

            const Box disc = BoxOf(source, IsDisc);
            EXPECT_NEAR(ScreenAspectOf(disc, target), 1.0, 0.04);
            // The picture covers this share of the screen's height (or width); the rest is
            // black, split evenly.
            const double aspect = static_cast<double>(shape.width) / shape.height;
            const Box picture = BoxOf(source, [](const Rgb8& c) { return !IsBlack(c); });
            if (aspect > 4.0 / 3) {
                EXPECT_NEAR(picture.Height(), target.height * (4.0 / 3) / aspect, 2.0);
                EXPECT_NEAR(picture.top, target.height - 1 - picture.bottom, 1.0);
                EXPECT_EQ(picture.Width(), target.width);
            } else {
                EXPECT_NEAR(picture.Width(), target.width * aspect / (4.0 / 3), 2.0);
                EXPECT_NEAR(picture.left, target.width - 1 - picture.right, 1.0);
                EXPECT_EQ(picture.Height(), target.height);
            }
            // The disc's share of the picture's height, as drawn.
            EXPECT_NEAR(static_cast<double>(disc.Height()) / picture.Height(),
                        shape.diameter / shape.height, 0.02);
            EXPECT_TRUE(IsBlack(source.At(0, 0)) || IsBlack(source.At(target.width - 1, 0)) ||
                        IsBlack(source.At(0, target.height - 1)));
        }
    }
}

// Cropping fills the screen and keeps the disc round; stretching fills it with the whole
// picture, squeezed by the ratio of the two shapes.
TEST(PrepareShape, CropKeepsTheShapeAndStretchGivesItUp) {
    struct FitCase {
        const char* fit;
        double discAspect;         // on the screen
        double discShareOfHeight;  // of the screen's height
    };
    // The picture is 2:1 with a disc of 300 in its 400 rows.
    const FitCase cases[] = {{"crop", 1.0, 300.0 / 400}, {"stretch", (4.0 / 3) / 2, 300.0 / 400}};
    for (const FitCase& c : cases) {
        for (const Target& target : Targets()) {
            SCOPED_TRACE(testing::Message()
                         << c.fit << " into " << target.width << "x" << target.height);
            TempDir dir;
            WriteBytes(dir.Path() / "disc.png", PngFile(Disc(800, 400, 300), 8, false));
            std::vector<std::string> arguments = {"disc.png", "--fit", c.fit};
            arguments.insert(arguments.end(), target.arguments.begin(), target.arguments.end());
            const auto run = Prepare(dir.Path(), arguments);
            ASSERT_EQ(run.Status, 0) << run.Err;
            const Source source = target.read(dir.Path());
            const Box disc = BoxOf(source, IsDisc);
            EXPECT_NEAR(ScreenAspectOf(disc, target), c.discAspect, 0.04);
            EXPECT_NEAR(static_cast<double>(disc.Height()) / target.height, c.discShareOfHeight,
                        0.02);
            const Box picture = BoxOf(source, [](const Rgb8& colour) { return !IsBlack(colour); });
            EXPECT_EQ(picture.Width(), target.width);
            EXPECT_EQ(picture.Height(), target.height);
        }
    }
}

// A phone's photo stored on its side with an EXIF turn comes out upright: a 400x300 picture
// whose camera said "turn clockwise" is a portrait, its top-left quadrant now at the top right.
TEST(PrepareShape, CameraTurnIsUndone) {
    struct TurnCase {
        int orientation;
        bool portrait;
        Rgba topLeft;  // what ends up in the upright picture's top-left corner
    };
    const TurnCase cases[] = {{1, false, Red}, {3, false, Grey}, {6, true, Blue}, {8, true, Green}};
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        TempDir dir;
        WriteBytes(dir.Path() / "phone.jpg",
                   JpegFile(Quadrants(400, 300), JpegInk::Rgb, c.orientation));
        const auto run = Prepare(dir.Path(), {"phone.jpg", "--fit", "stretch", "out.gif"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err.find("turned") != std::string::npos, c.orientation != 1) << run.Err;
        const Source gif = ReadGif(dir.Path() / "out.gif");
        EXPECT_TRUE(Near(MeanAround(gif, 100, 100), c.topLeft, 16));
        // Letterboxed, a portrait leaves bars at the sides, a landscape none.
        const auto boxed = Prepare(dir.Path(), {"phone.jpg", "boxed.gif"});
        ASSERT_EQ(boxed.Status, 0) << boxed.Err;
        EXPECT_EQ(IsBlack(ReadGif(dir.Path() / "boxed.gif").At(5, 240)), c.portrait);
    }
}

// ---- Colours ----

// At most N colours for every N, a GIF table of the power of two that holds them, and every
// table entry a colour-register colour (v * 4 + v / 16) so the program's division by 4 keeps
// the colour chosen.
TEST(PrepareColours, AtMostTheColoursAskedInRegisterSteps) {
    const std::pair<const char*, int> cases[] = {{"2", 2}, {"5", 8}, {"16", 16}};
    for (const auto& [colours, tableSize] : cases) {
        SCOPED_TRACE(colours);
        TempDir dir;
        WriteBytes(dir.Path() / "ramp.png", PngFile(Ramp(320, 240), 8, false));
        const auto run = Prepare(dir.Path(), {"ramp.png", "--colours", colours, "ramp-out.gif"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const Bytes file = ReadBytes(dir.Path() / "ramp-out.gif");
        const auto gif = testing_support::DecodeWithGiflib(file);
        EXPECT_EQ(static_cast<int>(gif.GlobalTable.size()), tableSize);
        for (const auto& c : gif.GlobalTable) {
            for (const int v : {c.R, c.G, c.B}) EXPECT_EQ(v, (v / 4) * 4 + (v / 4) / 16) << v;
        }
        const std::set<int> used(gif.Pixels.begin(), gif.Pixels.end());
        EXPECT_LE(static_cast<int>(used.size()), std::stoi(colours));
        EXPECT_GE(used.size(), 2u);
    }
}

// A picture drawn in a few colours the target can show exactly comes back in exactly those:
// EGA colours into the EGA captures (registers holding their EGA values), 6-bit colours into
// the VGA capture; each stripe one index, none of the error diffusion's noise.
TEST(PrepareColours, ColoursTheTargetHoldsStayExact) {
    const auto ega = formats::StandardEgaTable();
    auto egaColour = [&ega](int value) {
        return Rgba{static_cast<std::uint8_t>(Eight(ega[3 * value])),
                    static_cast<std::uint8_t>(Eight(ega[3 * value + 1])),
                    static_cast<std::uint8_t>(Eight(ega[3 * value + 2]))};
    };
    struct ExactCase {
        Kind kind;
        std::vector<Rgba> stripes;
    };
    const ExactCase cases[] = {
        {Kind::Ega, {egaColour(1), egaColour(20), egaColour(46), egaColour(63)}},
        {Kind::Xga, {egaColour(0), egaColour(36), egaColour(7), egaColour(58), egaColour(18)}},
        {Kind::Vga,
         {Rgba{static_cast<std::uint8_t>(Eight(5)), static_cast<std::uint8_t>(Eight(40)),
               static_cast<std::uint8_t>(Eight(17))},
          Rgba{static_cast<std::uint8_t>(Eight(60)), static_cast<std::uint8_t>(Eight(33)),
               static_cast<std::uint8_t>(Eight(2))},
          Rgba{static_cast<std::uint8_t>(Eight(12)), static_cast<std::uint8_t>(Eight(12)),
               static_cast<std::uint8_t>(Eight(50))}}},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(NamesOf(c.kind).as);
        TempDir dir;
        const int count = static_cast<int>(c.stripes.size());
        const Picture stripes{640, 480, [&c, count](int x, int) {
                                  return c.stripes[static_cast<std::size_t>(x * count / 640)];
                              }};
        WriteBytes(dir.Path() / "stripes.png", PngFile(stripes, 8, false));
        const auto run = Prepare(dir.Path(), {"stripes.png", "--as", NamesOf(c.kind).as});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const Source source = ReadCapture(dir.Path(), c.kind);
        for (int s = 0; s < count; ++s) {
            SCOPED_TRACE(s);
            // The middle of the stripe, every row: one index, in the stripe's colour.
            const int x = (2 * s + 1) * 640 / (2 * count);
            std::set<int> indices;
            for (int y = 0; y < source.height; ++y) {
                indices.insert(source.indices[static_cast<std::size_t>(y) * 640 + x]);
            }
            ASSERT_EQ(indices.size(), 1u);
            EXPECT_TRUE(Near(source.At(x, 0), c.stripes[static_cast<std::size_t>(s)], 0));
        }
    }
}

// --dither 0 maps every pixel to its nearest colour (a horizontal ramp's columns are one
// index from top to bottom); full dithering mixes neighbouring colours within columns.
TEST(PrepareColours, DitherLevelReachesTheErrorDiffusion) {
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"1", true}};
    for (const auto& [dither, mixed] : cases) {
        SCOPED_TRACE(dither);
        for (const char* as : {"gif", "ega"}) {
            SCOPED_TRACE(as);
            TempDir dir;
            WriteBytes(dir.Path() / "ramp.png", PngFile(Ramp(640, 480), 8, false));
            const auto run =
                Prepare(dir.Path(), {"ramp.png", "--as", as, "--colours", "4", "--dither", dither});
            ASSERT_EQ(run.Status, 0) << run.Err;
            const Source source = std::string(as) == "gif" ? ReadGif(dir.Path() / "ramp.gif")
                                                           : ReadCapture(dir.Path(), Kind::Ega);
            int mixedColumns = 0;
            for (int x = 0; x < source.width; ++x) {
                std::set<int> indices;
                for (int y = 0; y < source.height; ++y) {
                    indices.insert(source.indices[static_cast<std::size_t>(y) * source.width + x]);
                }
                mixedColumns += indices.size() > 1;
            }
            if (mixed) {
                EXPECT_GT(mixedColumns, source.width / 4);
            } else {
                EXPECT_EQ(mixedColumns, 0);
            }
        }
    }
}

// ---- Inputs a person expects to work ----

// The first frame of an animation, a CMYK print file and a 16-bit PNG with transparency are
// prepared, with one line saying what was done.
TEST(PrepareReads, ExpectedPicturesWorkAndSayWhatWasDone) {
    const Picture halfTransparent{200, 150, [](int x, int) {
                                      return x < 100 ? White : Rgba{250, 250, 250, 0};
                                  }};
    struct ExpectedCase {
        const char* name;
        Bytes file;
        const char* said;
        Rgba left, right;  // at a quarter and three quarters of the width, half way down
    };
    const ExpectedCase cases[] = {
        {"anim.gif", GifFile({Quadrants(200, 150), Disc(200, 150, 100)}), "first frame", Red,
         Green},
        {"print.jpg", JpegFile(Quadrants(200, 150), JpegInk::AdobeCmyk), "CMYK", Blue, Grey},
        {"glass.png", PngFile(halfTransparent, 16, true), "transparent", White, Rgba{0, 0, 0}},
    };
    for (const ExpectedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir.Path() / c.name, c.file);
        const auto run = Prepare(dir.Path(), {c.name, "out.gif"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Err.find(c.said), std::string::npos) << run.Err;
        const Source gif = ReadGif(dir.Path() / "out.gif");
        // The quadrant pictures are sampled in their top half for the first and bottom half
        // for the second case; the transparency picture anywhere.
        const int y = std::string(c.name) == "print.jpg" ? 360 : 120;
        EXPECT_TRUE(Near(MeanAround(gif, 160, y), c.left, 18));
        EXPECT_TRUE(Near(MeanAround(gif, 480, y), c.right, 18));
    }
}

// ---- Bad input, bad places ----

// Each refusal: the documented exit status, one line on standard error naming the file and
// the reason, and nothing new in the folder (no output, no temporary file).
TEST(PrepareRefuses, BadInputAndPlacesWithOneLineAndNothingWritten) {
    const Bytes png = PngFile(Quadrants(400, 300), 8, false);
    const Bytes gif = GifFile({Quadrants(400, 300)});
    Bytes zeroScreen = gif;
    std::fill(zeroScreen.begin() + 6, zeroScreen.begin() + 10, 0);
    Bytes hugeScreen = gif;
    for (const std::size_t at : {6u, 8u}) {  // 60000 = 0xEA60, little-endian
        hugeScreen[at] = 0x60;
        hugeScreen[at + 1] = 0xEA;
    }
    struct RefusalCase {
        const char* what;
        const char* input;
        Bytes file;  // empty with `input` not written: a missing file
        std::vector<std::string> more;
        int status;
        const char* reason;
    };
    const RefusalCase cases[] = {
        {"missing", "nothing.png", {}, {}, 1, "cannot open"},
        {"empty", "empty.png", Bytes{}, {}, 1, "empty file"},
        {"text", "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, {}, 1, "not a picture"},
        {"truncated PNG", "cut.png", Cut(png, 0.6), {}, 1, "PNG"},
        {"truncated JPEG", "cut.jpg", Cut(JpegFile(Ramp(400, 300)), 0.6), {}, 1, "truncated"},
        {"truncated GIF", "cut.gif", Cut(gif, 0.6), {}, 1, "truncated"},
        {"truncated BMP", "cut.bmp", Cut(BmpFile(Ramp(100, 80)), 0.6), {}, 1, "truncated"},
        {"truncated WebP", "cut.webp", Cut(WebpFile(Ramp(200, 150)), 0.6), {}, 1, "truncated"},
        {"60000x60000 PNG", "huge.png", PngHeaderOnly(60000, 60000), {}, 1, "60000x60000"},
        {"60000x60000 GIF", "huge.gif", hugeScreen, {}, 1, "60000x60000"},
        {"zero-sized GIF", "zero.gif", zeroScreen, {}, 1, "0x0"},
        {"missing folder", "fine.png", png, {"nowhere/"}, 3, "no such folder"},
        {"folder of a named GIF missing",
         "fine.png",
         png,
         {"nowhere/out.gif"},
         3,
         "no such folder"},
        {"capture into a file", "fine.png", png, {"--as", "vga", "fine.png"}, 3, "not a folder"},
        {"folder under a file", "fine.png", png, {"fine.png/out.gif"}, 3, "no such folder"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (std::string(c.what) != "missing") WriteBytes(dir.Path() / c.input, c.file);
        const std::set<std::string> before = Listing(dir.Path());
        std::vector<std::string> arguments = {c.input};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const auto run = Prepare(dir.Path(), arguments);
        EXPECT_EQ(run.Status, c.status) << run.Err;
        EXPECT_EQ(Lines(run.Err), 1) << run.Err;
        EXPECT_EQ(run.Err.rfind("huewarp-prepare: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.reason), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Listing(dir.Path()), before);
    }
    // A folder as the picture.
    TempDir dir;
    fs::create_directory(dir.Path() / "album");
    const auto run = Prepare(dir.Path(), {"album"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("album: is a directory"), std::string::npos) << run.Err;
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"album"});
}

// A disk that fills up while a capture is written leaves neither of its files (nor a
// temporary one): the program never sees a raster without its palette, nor half a raster.
TEST(PrepareRefuses, FullDiskLeavesNoHalfOfAPair) {
    for (const rlim_t limit : {rlim_t{10}, rlim_t{100000}}) {
        SCOPED_TRACE(limit);
        TempDir dir;
        WriteBytes(dir.Path() / "fine.png", PngFile(Quadrants(400, 300), 8, false));
        const auto run = Prepare(dir.Path(), {"fine.png", "--as", "ega"}, limit);
        EXPECT_EQ(run.Status, 3) << run.Err;
        EXPECT_EQ(Lines(run.Err), 1) << run.Err;
        EXPECT_NE(run.Err.find("cannot write"), std::string::npos) << run.Err;
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"fine.png"});
    }
}

// ---- Names ----

// A capture takes the number after the highest of its kind that either name of the pair
// uses, in any case; past 999 the lowest free one. Other kinds do not count.
TEST(PrepareNames, CaptureTakesTheNextFreeNumber) {
    struct NumberCase {
        std::vector<std::string> existing;
        int expected;
    };
    const NumberCase cases[] = {
        {{}, 1},
        {{"EGA350SC.001", "EGAPAL16.001"}, 2},
        {{"EGA350SC.001", "EGAPAL16.001", "egapal16.007"}, 8},
        {{"ega350sc.012"}, 13},
        {{"VGA480SC.005", "VGAPAL16.005", "EGA350SC.ABC"}, 1},
        {{"EGA350SC.001", "EGAPAL16.001", "EGA350SC.999", "EGAPAL16.999"}, 2},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.existing));
        TempDir dir;
        fs::create_directory(dir.Path() / "out");
        for (const std::string& name : c.existing) WriteBytes(dir.Path() / "out" / name, {1});
        WriteBytes(dir.Path() / "fine.png", PngFile(Quadrants(400, 300), 8, false));
        const auto run = Prepare(dir.Path(), {"fine.png", "--as", "ega", "out"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::set<std::string> expected(c.existing.begin(), c.existing.end());
        expected.insert(Numbered("EGA350SC", c.expected));
        expected.insert(Numbered("EGAPAL16", c.expected));
        EXPECT_EQ(Listing(dir.Path() / "out"), expected);
        EXPECT_NE(run.Out.find("out/" + Numbered("EGA350SC", c.expected)), std::string::npos)
            << run.Out;
        // What was there is untouched.
        for (const std::string& name : c.existing) {
            EXPECT_EQ(ReadBytes(dir.Path() / "out" / name), Bytes{1});
        }
    }
}

// In a folder a GIF takes the picture's name, then NAME-2, NAME-3 (in any case a name
// exists); a GIF named on the command line that exists is refused without --force and
// replaced with it.
TEST(PrepareNames, GifNamesNeverReplaceWithoutForce) {
    TempDir dir;
    WriteBytes(dir.Path() / "cat.png", PngFile(Quadrants(400, 300), 8, false));
    WriteBytes(dir.Path() / "CAT-2.GIF", {7});
    for (const char* expected : {"cat.gif", "cat-3.gif"}) {
        const auto run = Prepare(dir.Path(), {"cat.png"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Out.find(std::string("wrote ") + expected), std::string::npos) << run.Out;
        EXPECT_TRUE(fs::exists(dir.Path() / expected));
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "CAT-2.GIF"), Bytes{7});

    WriteBytes(dir.Path() / "mine.gif", {9});
    const auto refused = Prepare(dir.Path(), {"cat.png", "mine.gif"});
    EXPECT_EQ(refused.Status, 3);
    EXPECT_NE(refused.Err.find("mine.gif: exists"), std::string::npos) << refused.Err;
    EXPECT_EQ(ReadBytes(dir.Path() / "mine.gif"), Bytes{9});
    const auto otherCase = Prepare(dir.Path(), {"cat.png", "MINE.gif"});
    EXPECT_EQ(otherCase.Status, 3);

    const auto forced = Prepare(dir.Path(), {"cat.png", "mine.gif", "--force"});
    ASSERT_EQ(forced.Status, 0) << forced.Err;
    EXPECT_EQ(ReadGif(dir.Path() / "mine.gif").width, 640);
    // Nothing but the files named: no temporary file is left.
    EXPECT_EQ(Listing(dir.Path()),
              (std::set<std::string>{"CAT-2.GIF", "cat-3.gif", "cat.gif", "cat.png", "mine.gif"}));
}

// ---- The command line ----

TEST(PrepareCommandLine, MistakesAreRefusedInTheToolsWording) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"a.png", "--bogus"}, "unknown option '--bogus' (see --help)"},
        {{"a.png", "b", "c"}, "unexpected argument 'c' (see --help)"},
        {{}, "no picture given (see --help)"},
        {{"a.png", "--colours", "1"}, "--colours wants a number from 2 to 16, not '1'"},
        {{"a.png", "--colors=17"}, "--colours wants a number from 2 to 16, not '17'"},
        {{"a.png", "--dither", "1.5"}, "--dither wants a number from 0 to 1, not '1.5'"},
        {{"a.png", "--size", "2049x100"}, "--size wants WIDTHxHEIGHT from 1x1 to 2048x32767"},
        {{"a.png", "--size=0x10"}, "--size wants WIDTHxHEIGHT"},
        {{"a.png", "--as", "ega", "--size", "320x200"}, "--size only goes with --as gif"},
        {{"a.png", "--as", "png"}, "--as wants one of gif, ega, xga, vga, not 'png'"},
        {{"a.png", "--fit=zoom"}, "--fit wants one of letterbox, crop, stretch"},
        {{"a.png", "--force=yes"}, "--force takes no value"},
        {{"a.png", "--colours"}, "--colours needs a value"},
        {{"a.png", "--as", "gif", "--as", "ega"}, "--as given twice"},
    };
    TempDir dir;
    for (const auto& [arguments, problem] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto run = Prepare(dir.Path(), arguments);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err.rfind(std::string("huewarp-prepare: ") + problem, 0), 0u) << run.Err;
        EXPECT_EQ(Lines(run.Err), 1);
    }
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

TEST(PrepareCommandLine, HelpVersionAndBothOptionForms) {
    TempDir dir;
    const auto help = Prepare(dir.Path(), {"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* part : {"Usage: huewarp-prepare IN", "--fit letterbox|crop|stretch",
                             "Exit status: 0 written; 1", "3 nothing was"}) {
        EXPECT_NE(help.Out.find(part), std::string::npos) << part;
    }
    // Help and version win over anything else on the line.
    EXPECT_EQ(Prepare(dir.Path(), {"x.png", "--colours", "99", "-h"}).Status, 0);
    const auto version = Prepare(dir.Path(), {"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, std::string("huewarp-prepare ") + HUEWARP_VERSION + "\n");

    WriteBytes(dir.Path() / "ramp.png", PngFile(Ramp(320, 240), 8, false));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"ramp.png", "--colours", "3", "--size", "100x50", "a.gif"},
          std::vector<std::string>{"--colours=3", "--size=100x50", "ramp.png", "b.gif"}}) {
        const auto run = Prepare(dir.Path(), arguments);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const Source gif = ReadGif(dir.Path() / arguments.back());
        EXPECT_EQ(gif.width, 100);
        EXPECT_EQ(gif.height, 50);
        EXPECT_LE(gif.IndicesUsed().size(), 3u);
    }
}

// ---- The program converts what was prepared ----

// The 320x200 result's pixels are 4/320 of the screen wide and 3/200 high: a round disc spans
// 1.2 times as many columns as rows.
double ResultDiscAspect(const fs::path& dir) {
    const Bytes bld = ReadBytes(dir / "PIC.BLD");
    const Bytes plt = ReadBytes(dir / "PIC.PLT");
    EXPECT_EQ(bld.size(), 64007u);
    Source result{320, 200, Bytes(bld.begin() + 7, bld.end()), {}};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* c = &plt[static_cast<std::size_t>(7 + 3 * i)];
        result.colours.push_back({Eight(c[0]), Eight(c[1]), Eight(c[2])});
    }
    const Box disc = BoxOf(result, IsDisc);
    return static_cast<double>(disc.Width()) / disc.Height();
}

TEST(PrepareForTheProgram, PreparedGifAndCaptureConvertToTheEnd) {
    struct RunCase {
        std::vector<std::string> arguments;
        const char* key;
    };
    const RunCase cases[] = {{{"disc.png"}, "G"},
                             {{"disc.png", "--size", "320x200"}, "G"},
                             {{"disc.png", "--as", "ega"}, "E"},
                             {{"disc.png", "--as", "xga"}, "X"},
                             {{"disc.png", "--as", "vga"}, "V"}};
    for (const RunCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        TempDir dir;
        testing_support::WriteEgaPlt(dir.Path());
        WriteBytes(dir.Path() / "disc.png", PngFile(Disc(640, 320, 200), 8, false));
        const auto prepared = Prepare(dir.Path(), c.arguments);
        ASSERT_EQ(prepared.Status, 0) << prepared.Err;
        fs::remove(dir.Path() / "disc.png");
        testing_support::Scenario scenario;
        scenario.Keys =
            std::string(" ") + c.key + "{Enter}PIC{Enter}40{Enter}A{Enter}Y{await}{Esc}{await}YQn";
        const auto run = testing_support::RunScenario(dir.Path(), scenario);
        ASSERT_EQ(run.ExitStatus, 0) << run.Screen();
        EXPECT_NEAR(ResultDiscAspect(dir.Path()), 1.2, 0.07);
    }
}

}  // namespace
