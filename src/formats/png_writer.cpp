/*
 * Writes PNG files through the libpng table that LoadPng fills. WritePng, WriteIndexedPng and
 * WriteScreenPng all lead to WritePicture, which checks the size and palette, loads the library
 * and builds row pointers over the caller's pixels. It then runs Encode inside WriteFileWhole.
 * Encode drives libpng, whose write and error callbacks reach EncodeState through libpng's io and
 * error pointers, using the global CallbackPng table that Encode sets first. Any libpng error
 * longjmps back to the setjmp in Encode, which turns it into a message.
 */
#include "formats/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/atomic_file.h"
#include "formats/png_library.h"
#include "host/screen_render.h"

namespace formats {

namespace {

// What libpng's callbacks leave for the writer: the system's reason for a failed write, or
// libpng's own message.
struct EncodeState {
    const PngApi* Png = nullptr;
    std::FILE* File = nullptr;
    // Set only by WriteData; when it is non-zero it takes precedence over Message.
    int WriteErrno = 0;
    // Holds up to 159 characters of libpng's message; the zeroed last byte keeps it terminated.
    char Message[160] = {};
};

// libpng hands the callbacks back their pointer through its own functions: the loaded table
// they are called from stays loaded for the process.
const PngApi* CallbackPng = nullptr;

void WriteData(png_structp png, png_bytep data, std::size_t length) {
    auto* state = static_cast<EncodeState*>(CallbackPng->GetIoPtr(png));
    if (std::fwrite(data, 1, length, state->File) != length) {
        // A failed fwrite may leave errno at 0; EIO is used instead so that Encode still reports a
        // system reason.
        state->WriteErrno = errno != 0 ? errno : EIO;
        // This call reaches OnError, which longjmps out, so nothing after it runs on a failed
        // write.
        state->Png->Error(png, "write failed");
    }
}

void FlushData(png_structp) {}  // the file is flushed once, when complete

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<EncodeState*>(CallbackPng->GetErrorPtr(png));
    // Copying at most size-1 bytes into the zeroed buffer keeps the string terminated even when
    // the message is truncated.
    std::strncpy(state->Message, message, sizeof state->Message - 1);
    state->Png->Longjmp(png, 1);
    std::abort();  // png_longjmp never returns; its pointer no longer says so
}

// Warnings are ignored; only errors stop the write.
void OnWarning(png_structp, png_const_charp) {}

// One PNG: 8 bits per sample, RGB or palette indices, the sRGB chunk. libpng reports errors
// by longjmp, so nothing with a destructor lives in this frame past the setjmp.
bool Encode(const PngApi& api, std::FILE* file, int width, int height,
            std::span<const PngColour> palette, const png_bytep* rows, std::string& problem) {
    EncodeState state;
    state.Png = &api;
    state.File = file;
    CallbackPng = &api;
    // libpng keeps &state as the error pointer that OnError reads back through GetErrorPtr.
    png_structp png = api.CreateWriteStruct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png != nullptr ? api.CreateInfoStruct(png) : nullptr;
    // This branch covers a failed write struct as well as a failed info struct.
    if (info == nullptr) {
        api.DestroyWriteStruct(&png, nullptr);
        problem = "out of memory";
        return false;
    }
    // png_jmpbuf(png), through the loaded library.
    if (setjmp(*api.SetLongjmpFn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        // setjmp returns 0 on the first pass; the longjmp from OnError returns here with 1, and
        // the structs are freed before the reason is chosen.
        api.DestroyWriteStruct(&png, &info);
        // A failed write reports the system's reason; any other error reports libpng's message.
        problem = state.WriteErrno != 0 ? std::strerror(state.WriteErrno) : state.Message;
        return false;
    }
    api.SetWriteFn(png, &state, WriteData, FlushData);
    // An empty palette means RGB; WriteIndexedPng refuses an empty palette before an indexed
    // picture gets here.
    const bool indexed = !palette.empty();
    api.SetIhdr(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // 256 entries are enough because WritePicture refuses larger palettes; only the first
        // palette.size() entries are filled and passed on.
        png_color colours[256];
        for (std::size_t i = 0; i < palette.size(); ++i) {
            colours[i] = png_color{palette[i][0], palette[i][1], palette[i][2]};
        }
        api.SetPlte(png, info, colours, static_cast<int>(palette.size()));
    }
    api.SetSrgb(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    api.WriteInfo(png, info);
    // The const_cast only matches libpng's non-const parameter type.
    api.WriteImage(png, const_cast<png_bytepp>(rows));
    api.WriteEnd(png, info);
    api.DestroyWriteStruct(&png, &info);
    return true;
}

bool WritePicture(const std::string& path, const std::uint8_t* pixels, int width, int height,
                  std::span<const PngColour> palette, std::string& error) {
    // Zero or negative sizes are refused before the library is loaded or any file is opened.
    if (width <= 0 || height <= 0) {
        error = path + ": empty image";
        return false;
    }
    if (palette.size() > 256) {
        error = path + ": more than 256 colours for a palette";
        return false;
    }
    PngApi api;
    if (std::string why; !LoadPng(api, why)) {
        error = path + ": cannot write the PNG: " + why;
        return false;
    }
    // RGB takes three bytes a pixel and indices take one, so a width of 640 gives rows of 1920 or
    // 640 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (palette.empty() ? 3 : 1);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // Row pointers point into the caller's buffer, top row first; the pixels are not copied.
        rows[y] = const_cast<png_bytep>(pixels + y * rowBytes);
    }
    return WriteFileWhole(
        path,
        [&](std::FILE* file, std::string& problem) {
            // Encode's result and problem text go back through WriteFileWhole's callback.
            return Encode(api, file, width, height, palette, rows.data(), problem);
        },
        error);
}

}  // namespace

bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
              std::string& error) {
    return WritePicture(path, rgb, width, height, {}, error);
}

bool WriteIndexedPng(const std::string& path, const std::uint8_t* indices, int width, int height,
                     std::span<const PngColour> palette, std::string& error) {
    // Checked here because WritePicture treats an empty palette as RGB and would then read three
    // bytes a pixel from a buffer of one byte a pixel.
    if (palette.empty()) {
        error = path + ": an indexed picture needs at least one colour";
        return false;
    }
    return WritePicture(path, indices, width, height, palette, error);
}

bool WriteScreenPng(const host::Machine& machine, const std::string& path, std::string& error) {
    // The rendered screen is held on the heap for the length of the write.
    auto image = std::make_unique<host::ScreenImage>();
    host::RenderScreen(machine, host::BlinkPhase{}, *image);
    return WritePng(path, image->Rgb.data(), image->Width, image->Height, error);
}

}  // namespace formats
