// JPEG through libjpeg-turbo: decoded straight to the smallest of its DCT scalings (1/8 to 8/8)
// that still covers the size wanted, which spares most of the work on a camera's photo; CMYK
// and YCCK (print) files are turned into RGB; the camera's recorded turn is undone.
// jpeglib.h wants size_t and FILE declared before it, and jerror.h comes after it.
#include <cstdio>
// (kept apart so the includes keep this order)
#include <jpeglib.h>
// (likewise)
#include <jerror.h>

#include <csetjmp>
#include <vector>

#include "exif_orientation.h"
#include "format_decoders.h"
#include "prepare_error.h"

namespace prepare {

namespace {

// libjpeg reports errors through a callback that must not return: it jumps back to the
// decoding function, which then throws.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void JumpOnError(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Warnings are passed over (camera files often carry harmless ones), except the end of the
// file coming before the picture's end: libjpeg would fill the rest with grey.
void JumpOnTruncation(j_common_ptr info, int level) {
    if (level >= 0) return;
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegFailure*>(info->err)->truncated = true;
        JumpOnError(info);
    }
    ++info->err->num_warnings;
}

// Everything with a destructor lives here, outside the function that may be jumped back to.
struct JpegSession {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    std::vector<JSAMPROW> rows;
    JpegSession() {
        info.err = jpeg_std_error(&failure.manager);
        failure.manager.error_exit = JumpOnError;
        failure.manager.emit_message = JumpOnTruncation;
    }
    ~JpegSession() { jpeg_destroy_decompress(&info); }  // safe on a struct never created
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
};

int OrientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            const int orientation = ExifOrientation({marker->data, marker->data_length});
            if (orientation != 1) return orientation;
        }
    }
    return 1;
}

// The eighths to decode at: the fewest whose size still covers `wanted` (eight: full size).
int EighthsFor(PixelSize stored, PixelSize wanted) {
    for (int eighths = 1; eighths < 8; ++eighths) {
        const long width = (static_cast<long>(stored.width) * eighths + 7) / 8;
        const long height = (static_cast<long>(stored.height) * eighths + 7) / 8;
        if (width >= wanted.width && height >= wanted.height) return eighths;
    }
    return 8;
}

// CMYK as read by libjpeg into RGB, in place. Adobe's files (the usual ones, marked by their
// APP14 block) store the inks inverted; no colour profile is applied.
void CmykToRgb(RgbaPicture& picture, bool adobeInverted) {
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        std::uint8_t* p = &picture.rgba[i];
        const int k = adobeInverted ? p[3] : 255 - p[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = adobeInverted ? p[c] : 255 - p[c];
            p[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
        p[3] = 255;
    }
}

// The decoding itself; returns the orientation. Holds nothing with a destructor, so the
// jump back from libjpeg's error callback skips none.
int Decompress(std::span<const std::uint8_t> file, const SizeWanted& wanted, JpegSession& session,
               DecodedPicture& decoded) {
    jpeg_decompress_struct& info = session.info;
    if (setjmp(session.failure.jump)) {
        throw InputError(session.failure.truncated
                             ? std::string("truncated JPEG (the file ends inside the picture)")
                             : std::string("damaged JPEG: ") + session.failure.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    CheckDeclaredSize(info.image_width, info.image_height);

    const int orientation = OrientationOf(info);
    const PixelSize stored{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    decoded.seen = UprightSize(stored, orientation);
    const PixelSize wantedStored = UprightSize(wanted(decoded.seen), orientation);
    info.scale_num = static_cast<unsigned>(EighthsFor(stored, wantedStored));
    info.scale_denom = 8;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);

    decoded.picture =
        RgbaPicture(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    session.rows.resize(info.output_height);
    for (JDIMENSION y = 0; y < info.output_height; ++y) {
        session.rows[y] = decoded.picture.Row(static_cast<int>(y));
    }
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, session.rows.data() + info.output_scanline,
                            info.output_height - info.output_scanline);
    }
    jpeg_finish_decompress(&info);
    if (cmyk) {
        CmykToRgb(decoded.picture, info.saw_Adobe_marker);
        decoded.notes.push_back(
            "a CMYK (print) JPEG: its inks are turned into screen colours "
            "without its colour profile");
    }
    return orientation;
}

}  // namespace

DecodedPicture DecodeJpeg(std::span<const std::uint8_t> file, const SizeWanted& wanted) {
    JpegSession session;
    DecodedPicture decoded;
    const int orientation = Decompress(file, wanted, session, decoded);
    decoded.picture = TurnUpright(std::move(decoded.picture), orientation);
    if (const char* note = OrientationNote(orientation)) decoded.notes.push_back(note);
    return decoded;
}

}  // namespace prepare
