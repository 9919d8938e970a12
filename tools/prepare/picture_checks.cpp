// The checks every decoded picture goes through, whoever decoded it (a decoder here, or the
// browser in the web page).
#include <string>

#include "picture_decoding.h"
#include "prepare_error.h"

namespace prepare {

void CheckDeclaredSize(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) {
        throw InputError("a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels holds nothing");
    }
    if (width * height > MaxDeclaredPixels) {
        throw InputError("declares " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels, more than the " + std::to_string(MaxDeclaredPixels / 1'000'000) +
                         " megapixels taken");
    }
}

void NoteTransparency(DecodedPicture& decoded) {
    const std::vector<std::uint8_t>& rgba = decoded.picture.rgba;
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        if (rgba[i] != 255) {
            decoded.notes.push_back("its transparent parts are laid on black");
            return;
        }
    }
}

}  // namespace prepare
