/*
 * Checks PNG output: RGB pictures, palette pictures, the machine's screen, and loading libpng at
 * run time. Pictures are read back with libpng's simplified reader, or with ReadStoredPng to see
 * the stored colour type, depth and table. Failure cases check that a message is set and that
 * neither the target nor a temporary file remains. One test forks a child for each disk change a
 * write makes and ends it there, to show the target name always holds a whole picture.
 */
#include "formats/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "formats/png_library.h"
#include "host/disk_changes.h"
#include "host/machine.h"
#include "support/file_size_limit.h"
#include "support/scenario.h"
#include "support/stored_png.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Pixels as read back: three bytes each, rows packed one after another.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Read back with libpng's own simplified reader.
bool ReadPng(const fs::path& path, Decoded& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Asking for RGB makes libpng convert whatever the file stores, and PNG_IMAGE_SIZE sizes the
    // buffer from this format, so it must be set first.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows; RGB output needs no colour map.
    const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// True only when the directory holds exactly one entry and that entry has the given name.
bool OnlyFile(const fs::path& dir, const fs::path& name) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++count;
        if (entry.path().filename() != name) return false;
    }
    return count == 1;
}

TEST(PngWriter, WritesPixelsThatReadBackTheSame) {
    TempDir dir;
    const int w = 7, h = 3;
    std::vector<std::uint8_t> rgb(w * h * 3);
    // The products wrap modulo 256, giving varied bytes so a swapped channel or row would show.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const fs::path file = dir.Path() / "out.png";
    std::string error;
    ASSERT_TRUE(formats::WritePng(file.string(), rgb.data(), w, h, error)) << error;
    Decoded back;
    ASSERT_TRUE(ReadPng(file, back));
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.rgb, rgb);
    EXPECT_TRUE(OnlyFile(dir.Path(), "out.png")) << "no temporary file is left behind";

    // A second write replaces the file.
    std::vector<std::uint8_t> black(2 * 2 * 3, 0);
    ASSERT_TRUE(formats::WritePng(file.string(), black.data(), 2, 2, error)) << error;
    ASSERT_TRUE(ReadPng(file, back));
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.rgb, black);
}

TEST(PngWriter, FailureIsReportedAndLeavesNoFile) {
    TempDir dir;
    std::vector<std::uint8_t> rgb(3, 255);
    std::string error;
    const fs::path missing = dir.Path() / "no-such-dir" / "out.png";
    EXPECT_FALSE(formats::WritePng(missing.string(), rgb.data(), 1, 1, error));
    // The message names the path that failed.
    EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(missing));

    error.clear();
    // A 0x0 picture is refused with a message and leaves the directory empty.
    EXPECT_FALSE(formats::WritePng((dir.Path() / "empty.png").string(), rgb.data(), 0, 0, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(PngLibrary, IsFoundOnceAndAMissingOneNamesItsPackage) {
    formats::PngApi api;
    std::string error;
    ASSERT_TRUE(formats::LoadPng(api, error)) << error;
    EXPECT_NE(api.CreateWriteStruct, nullptr);
    EXPECT_NE(api.WriteEnd, nullptr);

    formats::PngApi none;
    // A library that cannot be loaded leaves the table's pointers null, and the message names
    // PngPackage.
    EXPECT_FALSE(formats::LoadPng(none, error, "libpng-huewarp-missing.so.16"));
    EXPECT_EQ(none.CreateWriteStruct, nullptr);
    EXPECT_NE(error.find(formats::PngPackage), std::string::npos) << error;
    // The usual library is still at hand after a failed load of another.
    EXPECT_TRUE(formats::LoadPng(api, error));
}

using testing_support::FileSizeLimit;

TEST(PngWriter, FullDiskIsReportedAndLeavesNoFile) {
    // The disk "fills" after 40 bytes: the PNG's signature and header fit, its pixels do not.
    std::vector<std::uint8_t> rgb(64 * 64 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * i % 251);
    TempDir dir;
    const fs::path out = dir.Path() / "out.png";
    std::string error;
    bool written = true;
    {
        // The limit lasts only for this block, so the checks after it run without it.
        const FileSizeLimit full(40);
        written = formats::WritePng(out.string(), rgb.data(), 64, 64, error);
    }
    EXPECT_FALSE(written);
    // The system's reason, not libpng's "Write Error".
    EXPECT_EQ(error, out.string() + ": cannot write: " + std::strerror(EFBIG));
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "neither the PNG nor its temporary file is left";
}

// The PNG is written through the host's staged files: each step is one the disk-change watch
// sees, and a process ended before any of them leaves under the name the earlier file or the
// new one, whole.
TEST(PngWriter, AnEndAtAnyStepLeavesTheEarlierFileOrTheNewOne) {
    TempDir dir;
    const fs::path out = dir.Path() / "out.png";
    const std::vector<std::uint8_t> earlier(4 * 4 * 3, 40), later(4 * 4 * 3, 200);
    std::string error;
    ASSERT_TRUE(formats::WritePng(out.string(), earlier.data(), 4, 4, error)) << error;
    const auto writeLater = [&] {
        return formats::WritePng(out.string(), later.data(), 4, 4, error);
    };

    long changes = 0;
    // The callback sees the running count of disk changes, so its last value is the number of
    // steps one write takes.
    host::WatchDiskChanges([&](long n) { changes = n; });
    const bool written = writeLater();
    host::WatchDiskChanges(nullptr);
    ASSERT_TRUE(written) << error;
    ASSERT_GT(changes, 0) << "the write goes past the host's record of disk changes";

    // The earlier picture goes back under the name before the children run.
    ASSERT_TRUE(formats::WritePng(out.string(), earlier.data(), 4, 4, error)) << error;
    bool sawLater = false;
    for (long nth = 1; nth <= changes; ++nth) {
        // Each child ends the write at change nth by exiting with 7 inside the callback; the
        // parent then reads what the name holds.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            host::WatchDiskChanges([nth](long n) {
                if (n == nth) ::_exit(7);
            });
            writeLater();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Exit code 7 shows the child reached change nth rather than finishing or failing first.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "change " << nth;
        Decoded named;
        ASSERT_TRUE(ReadPng(out, named)) << "change " << nth;
        EXPECT_TRUE(named.rgb == earlier || named.rgb == later) << "change " << nth;
        // Once the new file has its name, every later step leaves it there.
        if (sawLater) {
            EXPECT_EQ(named.rgb, later) << "change " << nth;
        }
        sawLater = sawLater || named.rgb == later;
    }
}

// Palette indices stay as they are, one byte each even for a palette of three colours (libpng
// would pack them into 2 bits), and the colour table holds exactly the palette.
TEST(PngWriter, IndexedPixelsKeepTheirIndicesAndTable) {
    TempDir dir;
    const int w = 5, h = 2;
    const std::vector<std::uint8_t> indices{0, 1, 2, 1, 0, 2, 2, 0, 1, 1};
    const std::vector<formats::PngColour> palette{{10, 20, 30}, {255, 0, 128}, {1, 2, 3}};
    const fs::path file = dir.Path() / "indexed.png";
    std::string error;
    ASSERT_TRUE(formats::WriteIndexedPng(file.string(), indices.data(), w, h, palette, error))
        << error;

    const testing_support::StoredPng stored = testing_support::ReadStoredPng(file);
    ASSERT_TRUE(stored.Read);
    // Palette colour type at 8 bits per sample, with an sRGB marker.
    EXPECT_EQ(stored.ColourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(stored.BitDepth, 8);
    EXPECT_TRUE(stored.Srgb);
    std::vector<std::array<int, 3>> table;
    for (const formats::PngColour& c : palette) table.push_back({c[0], c[1], c[2]});
    EXPECT_EQ(stored.Palette, table);
    EXPECT_EQ(stored.Samples, indices);

    // No colours, or more than 256, make no indexed picture.
    EXPECT_FALSE(formats::WriteIndexedPng((dir.Path() / "none.png").string(), indices.data(), w, h,
                                          {}, error));
    // 257 colours are more than the 256 a palette can hold.
    const std::vector<formats::PngColour> tooMany(257);
    EXPECT_FALSE(formats::WriteIndexedPng((dir.Path() / "many.png").string(), indices.data(), w, h,
                                          tooMany, error));
    // Neither refused write left a file.
    EXPECT_TRUE(OnlyFile(dir.Path(), "indexed.png"));
}

TEST(PngWriter, ScreenPictureIsTheRenderedScreen) {
    TempDir dir;
    host::HeadlessBackend backend;
    host::Machine m(backend);
    m.PokeCell(1, 1, host::Cell{0xdb, 0x0a});
    const fs::path text = dir.Path() / "text.png";
    std::string error;
    ASSERT_TRUE(formats::WriteScreenPng(m, text.string(), error)) << error;
    Decoded back;
    ASSERT_TRUE(ReadPng(text, back));
    // Text mode is captured as a 640x400 picture, with the poked cell at its top-left pixel.
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 400);
    EXPECT_EQ(back.rgb[0], 85);
    EXPECT_EQ(back.rgb[1], 255);
    EXPECT_EQ(back.rgb[2], 85);

    ASSERT_TRUE(m.SetMode(host::VideoMode::Linear320x200));
    m.Linear()[319] = 9;
    // The register is set after the pixel, so the picture uses the registers as they are when it
    // is written; component 63 comes out as 255.
    m.SetDac(9, host::Rgb6{63, 0, 0});
    const fs::path linear = dir.Path() / "linear.png";
    ASSERT_TRUE(formats::WriteScreenPng(m, linear.string(), error)) << error;
    ASSERT_TRUE(ReadPng(linear, back));
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 200);
    // Pixel 319 is the last of the first row, so its red is byte 319 * 3.
    EXPECT_EQ(back.rgb[319 * 3], 255);
    EXPECT_EQ(back.rgb[319 * 3 + 1], 0);
}

}  // namespace
