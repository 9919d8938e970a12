/*
 * Chooses a decoder by comparing the file's first bytes with each format's signature, in a fixed
 * order, and hands the file and the size callback to it. An empty file or one that matches no
 * signature becomes an input error.
 */
#include "picture_decoding.h"

#include <cstring>

#include "format_decoders.h"
#include "prepare_error.h"

namespace prepare {

namespace {

// The length check comes before the comparison, so a file shorter than the signature counts as no
// match instead of being read past its end. `at` exists for WebP's second tag.
bool StartsWith(std::span<const std::uint8_t> file, std::size_t at, const char* signature) {
    const std::size_t length = std::strlen(signature);
    return file.size() >= at + length && std::memcmp(file.data() + at, signature, length) == 0;
}

}  // namespace

DecodedPicture DecodePicture(std::span<const std::uint8_t> file, const SizeWanted& wanted) {
    if (file.empty()) throw InputError("empty file");
    if (StartsWith(file, 0, "\x89PNG\r\n\x1a\n")) return DecodePng(file, wanted);
    if (StartsWith(file, 0, "\xff\xd8\xff")) return DecodeJpeg(file, wanted);
    if (StartsWith(file, 0, "GIF87a") || StartsWith(file, 0, "GIF89a")) {
        return DecodeGif(file, wanted);
    }
    if (StartsWith(file, 0, "BM")) return DecodeBmp(file, wanted);
    // WebP needs two tags, one at offset 0 and one at offset 8. The four bytes between them are
    // not compared.
    if (StartsWith(file, 0, "RIFF") && StartsWith(file, 8, "WEBP")) return DecodeWebp(file, wanted);
    throw InputError("not a picture this program reads (PNG, JPEG, GIF, BMP or WebP)");
}

}  // namespace prepare
