/*
 * Reads the EXIF orientation from a JPEG APP1 segment through libexif, and turns a stored picture
 * upright by it. ExifOrientation yields 1 to 8, falling back to 1 when the segment is not EXIF or
 * the tag cannot be read. TurnUpright sizes the result with UprightSize and fetches each upright
 * pixel from the position StoredPixel gives. OrientationNote words the change for a report, giving
 * null for 1 and for values out of range.
 */
#include "exif_orientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <array>
#include <memory>

namespace prepare {

int ExifOrientation(std::span<const std::uint8_t> app1) {
    static constexpr std::uint8_t Header[] = {'E', 'x', 'i', 'f', 0, 0};
    // A segment not starting with "Exif" and two zero bytes is left alone, without calling
    // libexif.
    if (app1.size() < sizeof Header || !std::equal(Header, Header + sizeof Header, app1.begin())) {
        return 1;
    }
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(
        exif_data_new_from_data(app1.data(), static_cast<unsigned>(app1.size())), exif_data_unref);
    if (!data) return 1;
    ExifEntry* entry = exif_data_get_entry(data.get(), EXIF_TAG_ORIENTATION);
    // Only a SHORT entry with at least one component and data is read.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data) {
        return 1;
    }
    const int orientation = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    // Values outside 1 to 8 are treated as 1, no change.
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

namespace {

// The stored pixel that shows at (x, y) once a `w` x `h` picture is upright.
std::array<int, 2> StoredPixel(int x, int y, int w, int h, int orientation) {
    switch (orientation) {
        case 2:  // mirrored
            return {w - 1 - x, y};
        case 3:  // upside down
            return {w - 1 - x, h - 1 - y};
        case 4:  // mirrored upside down
            return {x, h - 1 - y};
        case 5:  // lying on its diagonal
            return {y, x};
        case 6:  // to be turned clockwise
            // `w` and `h` are the stored sizes. Take a stored 4x3 picture: upright (0, 0) comes
            // from stored (0, 2), the bottom-left pixel, which is what a clockwise quarter turn
            // puts at the top left.
            return {y, h - 1 - x};
        case 7:  // lying on its other diagonal
            return {w - 1 - y, h - 1 - x};
        case 8:  // to be turned anticlockwise
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

}  // namespace

RgbaPicture TurnUpright(RgbaPicture stored, int orientation) {
    // The parameter is taken by value, so a caller that moves its picture in gets it back without
    // a copy.
    if (orientation <= 1 || orientation > 8) return stored;  // moved, not copied
    const PixelSize upright = UprightSize(stored.Size(), orientation);
    RgbaPicture turned(upright.width, upright.height);
    for (int y = 0; y < upright.height; ++y) {
        std::uint8_t* to = turned.Row(y);
        for (int x = 0; x < upright.width; ++x, to += 4) {
            const auto [sx, sy] = StoredPixel(x, y, stored.width, stored.height, orientation);
            // Each pixel is four bytes, so the stored column sx starts sx * 4 bytes into row sy.
            std::copy_n(stored.Row(sy) + static_cast<std::size_t>(sx) * 4, 4, to);
        }
    }
    return turned;
}

const char* OrientationNote(int orientation) {
    switch (orientation) {
        case 2:
            return "mirrored back as its camera recorded";
        case 3:
            return "turned upright (half a turn) as its camera recorded";
        case 4:
            return "mirrored upright as its camera recorded";
        case 5:
        case 7:
            return "turned upright and mirrored as its camera recorded";
        case 6:
            return "turned upright (a quarter turn clockwise) as its camera recorded";
        case 8:
            return "turned upright (a quarter turn anticlockwise) as its camera recorded";
        default:
            return nullptr;
    }
}

}  // namespace prepare
