// BMP through stb_image (Debian's libstb): uncompressed and bit-field BMPs of 1 to 32 bits a
// pixel, bottom-up or top-down. stb_image reads past the end of a file as zeros, so the reads
// go through callbacks that notice a file cut short.
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "format_decoders.h"
#include "prepare_error.h"

namespace prepare {

namespace {

// The position in `file` for stb_image's callbacks. Each pass gets its own reader, since the
// header read and the full load each start at byte 0.
struct CallbackReader {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
    bool pastEnd = false;  // the decoder wanted bytes the file does not have
};

int Read(void* user, char* into, int size) {
    auto* reader = static_cast<CallbackReader*>(user);
    // Skip can move `at` past the end. The min keeps `left` at zero then.
    const std::size_t left = reader->file.size() - std::min(reader->at, reader->file.size());
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(size, 0)), left);
    // Only a request answered with no bytes at all marks pastEnd. A partial read is just returned
    // short.
    if (size > 0 && count == 0) reader->pastEnd = true;
    std::memcpy(into, reader->file.data() + reader->at, count);
    reader->at += count;
    return static_cast<int>(count);
}

void Skip(void* user, int count) {
    auto* reader = static_cast<CallbackReader*>(user);
    if (count < 0) {
        // A negative count moves back, stopping at the start of the file.
        reader->at -= std::min(reader->at, static_cast<std::size_t>(-static_cast<long>(count)));
        return;
    }
    // Moving past the end is allowed but noted, so a later failure reads as truncation.
    reader->at += static_cast<std::size_t>(count);
    if (reader->at > reader->file.size()) reader->pastEnd = true;
}

int AtEnd(void* user) {
    const auto* reader = static_cast<CallbackReader*>(user);
    return reader->at >= reader->file.size();
}

constexpr stbi_io_callbacks Callbacks{Read, Skip, AtEnd};

}  // namespace

DecodedPicture DecodeBmp(std::span<const std::uint8_t> file, const SizeWanted&) {
    CallbackReader header{file};
    int width = 0;
    int height = 0;
    int components = 0;
    // The header is read first so that the declared size is checked before any memory is taken for
    // the pixels.
    if (!stbi_info_from_callbacks(&Callbacks, &header, &width, &height, &components)) {
        throw InputError(header.pastEnd
                             ? std::string("truncated BMP (the file ends in its header)")
                             : std::string("cannot read this BMP: ") + stbi_failure_reason());
    }
    CheckDeclaredSize(static_cast<std::uint64_t>(std::max(width, 0)),
                      static_cast<std::uint64_t>(std::max(height, 0)));
    CallbackReader reader{file};
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_callbacks(&Callbacks, &reader, &width, &height, &components, 4),
        stbi_image_free);
    // This is checked before `pixels`, because stb_image can succeed after reading zeros past the
    // end.
    if (reader.pastEnd) throw InputError("truncated BMP (the file ends inside the picture)");
    if (!pixels) throw InputError(std::string("cannot read this BMP: ") + stbi_failure_reason());
    DecodedPicture decoded;
    decoded.picture = RgbaPicture(width, height);
    decoded.seen = decoded.picture.Size();
    std::memcpy(decoded.picture.rgba.data(), pixels.get(), decoded.picture.rgba.size());
    NoteTransparency(decoded);
    return decoded;
}

}  // namespace prepare
