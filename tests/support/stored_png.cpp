/*
 * Reads a PNG with libpng into a StoredPng: size, bit depth, colour type, sRGB flag, palette and
 * the raw row bytes. ReadStoredPng opens and closes the file. ReadInto does the libpng work and
 * reports failure, in which case the caller returns a default StoredPng.
 */
#include "support/stored_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace testing_support {

namespace {

// libpng reports errors by longjmp: this frame holds nothing with a destructor.
bool ReadInto(std::FILE* file, StoredPng& png) {
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    // setjmp returns nonzero when a later libpng call in this function fails; control resumes here
    // to free the structs.
    if (setjmp(png_jmpbuf(read))) {
        png_destroy_read_struct(&read, &info, nullptr);
        return false;
    }
    png_init_io(read, file);
    // PNG_TRANSFORM_IDENTITY leaves samples as stored: palette indices and bit depth are not
    // expanded.
    png_read_png(read, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png.Width = static_cast<int>(png_get_image_width(read, info));
    png.Height = static_cast<int>(png_get_image_height(read, info));
    png.BitDepth = png_get_bit_depth(read, info);
    png.ColourType = png_get_color_type(read, info);
    png.Srgb = png_get_valid(read, info, PNG_INFO_sRGB) != 0;
    png_colorp colours = nullptr;
    int count = 0;
    // Without a PLTE chunk the palette stays empty.
    if (png_get_PLTE(read, info, &colours, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            png.Palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        }
    }
    const std::size_t rowBytes = png_get_rowbytes(read, info);
    png_bytepp rows = png_get_rows(read, info);
    for (int y = 0; y < png.Height; ++y) {
        // Rows are appended back to back, so Samples holds Height times rowBytes bytes.
        png.Samples.insert(png.Samples.end(), rows[y], rows[y] + rowBytes);
    }
    png_destroy_read_struct(&read, &info, nullptr);
    return true;
}

}  // namespace

StoredPng ReadStoredPng(const std::filesystem::path& path) {
    StoredPng png;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return png;
    png.Read = ReadInto(file, png);
    std::fclose(file);
    // Fields a failed read may have partly filled are dropped.
    if (!png.Read) return StoredPng{};
    return png;
}

}  // namespace testing_support
