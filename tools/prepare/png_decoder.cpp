// PNG through libpng's simplified reading: every bit depth, palette, grey and alpha, with the
// file's gamma turned into sRGB.
#include <png.h>

#include "format_decoders.h"
#include "prepare_error.h"

namespace prepare {

namespace {

class PngImage {
  public:
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    png_image* operator->() { return &image_; }
    png_image* Get() { return &image_; }

  private:
    png_image image_{};
};

}  // namespace

DecodedPicture DecodePng(std::span<const std::uint8_t> file, const SizeWanted&) {
    PngImage image;
    if (!png_image_begin_read_from_memory(image.Get(), file.data(), file.size())) {
        throw InputError(std::string("damaged PNG: ") + image->message);
    }
    CheckDeclaredSize(image->width, image->height);
    // libpng takes 16-bit components without gamma information for linear light; the files
    // people have (from GIMP, Photoshop, ImageMagick) hold sRGB values there as everywhere.
    image->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image->format = PNG_FORMAT_RGBA;
    DecodedPicture decoded;
    decoded.picture = RgbaPicture(static_cast<int>(image->width), static_cast<int>(image->height));
    decoded.seen = decoded.picture.Size();
    if (!png_image_finish_read(image.Get(), nullptr, decoded.picture.rgba.data(), 0, nullptr)) {
        throw InputError(std::string("damaged or truncated PNG: ") + image->message);
    }
    NoteTransparency(decoded);
    return decoded;
}

}  // namespace prepare
