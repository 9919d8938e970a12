#include "formats/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/screen_render.h"

namespace formats {

namespace {

// libpng reports errors by longjmp; this function keeps only trivially destructible locals so
// that the jump skips no destructor.
bool EncodePng(std::FILE* file, const std::uint8_t* rgb, int width, int height, char* message,
               std::size_t messageSize) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::snprintf(message, messageSize, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message, messageSize, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::snprintf(message, messageSize, "PNG encoding failed");
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
              std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "empty image";
        return false;
    }
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);  // the temporary name means nothing to a user
        return false;
    }
    char message[128] = {};
    bool ok = EncodePng(file, rgb, width, height, message, sizeof message);
    if (!ok) error = path + ": " + message;
    // Buffered bytes reach the disk only here: a full disk shows up at fflush or fclose.
    if (std::fflush(file) != 0 || std::ferror(file)) {
        if (ok) error = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        error = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool WriteScreenPng(const host::Machine& machine, const std::string& path, std::string& error) {
    auto image = std::make_unique<host::ScreenImage>();
    host::RenderScreen(machine, host::BlinkPhase{}, *image);
    return WritePng(path, image->rgb.data(), image->width, image->height, error);
}

}  // namespace formats
