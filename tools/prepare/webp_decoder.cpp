// WebP through libwebp: still pictures, and the first frame of an animated one (libwebpdemux).
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "format_decoders.h"
#include "prepare_error.h"

namespace prepare {

namespace {

// Maps a libwebp status to an input error, telling a file that stops early apart from every other
// failure so that the message can say it is truncated.
PrepareError WebpError(VP8StatusCode status) {
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
        return InputError("truncated WebP (the file ends inside the picture)");
    }
    return InputError("damaged WebP (libwebp status " + std::to_string(static_cast<int>(status)) +
                      ")");
}

// Decodes straight into the picture's own buffer. With is_external_memory set, libwebp writes into
// decoded.picture.rgba at its row stride and within its size, so the caller must size the picture
// to the file's width and height first. The status is checked only after the decode buffer is
// released, so a failing decode releases it too.
void DecodeStill(std::span<const std::uint8_t> file, DecodedPicture& decoded) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw InputError("libwebp does not start");
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = decoded.picture.rgba.data();
    config.output.u.RGBA.stride = static_cast<int>(decoded.picture.RowBytes());
    config.output.u.RGBA.size = decoded.picture.rgba.size();
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) throw WebpError(status);
}

// The animation decoder composes frames onto a canvas of the declared canvas size, and that canvas
// belongs to the decoder. The first frame is therefore copied out before the unique_ptr deletes
// the decoder on return.
void DecodeFirstFrame(std::span<const std::uint8_t> file, DecodedPicture& decoded) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw InputError("libwebp does not start");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{file.data(), file.size()};
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        throw InputError("damaged or truncated animated WebP");
    }
    // The canvas size is checked before any picture of that size is allocated.
    CheckDeclaredSize(info.canvas_width, info.canvas_height);
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
        throw InputError("damaged or truncated animated WebP");
    }
    decoded.picture =
        RgbaPicture(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height));
    // The whole picture buffer is filled from the decoder's canvas in one copy, with its row
    // layout taken as it is.
    std::memcpy(decoded.picture.rgba.data(), canvas, decoded.picture.rgba.size());
    // A note is added only when there is more than one frame, so a one-frame animation decodes
    // silently.
    if (info.frame_count > 1) decoded.notes.push_back("an animated WebP: its first frame is used");
}

}  // namespace

// Only the header is read first, to choose a path and check the size. Negative sizes are clamped
// to 0 before that check. The SizeWanted argument is unnamed, so WebP is decoded at the file's own
// size. A still picture is allocated here because DecodeStill writes into it, while the animated
// path allocates its own from the canvas size.
DecodedPicture DecodeWebp(std::span<const std::uint8_t> file, const SizeWanted&) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
    if (status != VP8_STATUS_OK) throw WebpError(status);
    CheckDeclaredSize(static_cast<std::uint64_t>(std::max(features.width, 0)),
                      static_cast<std::uint64_t>(std::max(features.height, 0)));
    DecodedPicture decoded;
    if (features.has_animation) {
        DecodeFirstFrame(file, decoded);
    } else {
        decoded.picture = RgbaPicture(features.width, features.height);
        DecodeStill(file, decoded);
    }
    // The seen size is taken from the picture actually decoded, which for an animation is the
    // canvas.
    decoded.seen = decoded.picture.Size();
    NoteTransparency(decoded);
    return decoded;
}

}  // namespace prepare
