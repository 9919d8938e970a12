/*
 * Builds a colour table of up to 256 entries from six-bit or eight-bit red, green, blue triples,
 * and marks each entry as usable, missing or out of range. Colourise then scans the indexed
 * picture in row order and throws at the first pixel whose entry is not usable. Only when every
 * pixel passes does it attach a palette of count_ colours.
 */
#include "colour_lookup.h"

#include <algorithm>

#include "tool_error.h"

namespace tools {

ColourLookup ColourLookup::FromSixBit(const std::string& paletteFile,
                                      std::span<const std::uint8_t> triples, int count) {
    ColourLookup lookup;
    lookup.paletteFile_ = paletteFile;
    // The count is clamped to 0 to 256. An entry is filled only while its whole triple lies within
    // the input. For example, a count of 16 with 30 bytes fills entries 0 to 9, since 3 × 9 + 2 =
    // 29 < 30, and leaves entries 10 to 15 Missing.
    lookup.count_ = std::clamp(count, 0, 256);
    lookup.state_.fill(Entry::Missing);
    for (int i = 0; i < lookup.count_ && static_cast<std::size_t>(3 * i + 2) < triples.size();
         ++i) {
        lookup.state_[i] = Entry::Usable;
        for (int c = 0; c < 3; ++c) {
            const int v = triples[3 * i + c];
            // The other components are still converted. If more than one component is above 63,
            // the last one is the value recorded for the error message.
            if (v > 63) {
                lookup.state_[i] = Entry::OutOfRange;
                lookup.badComponent_[i] = v;
            } else {
                lookup.rgb_[i][c] = SixBitToEightBit(v);
            }
        }
    }
    return lookup;
}

ColourLookup ColourLookup::FromEightBit(const std::string& paletteFile,
                                        std::span<const std::uint8_t> triples, int count) {
    ColourLookup lookup;
    lookup.paletteFile_ = paletteFile;
    lookup.count_ = std::clamp(count, 0, 256);
    lookup.state_.fill(Entry::Missing);
    for (int i = 0; i < lookup.count_ && static_cast<std::size_t>(3 * i + 2) < triples.size();
         ++i) {
        lookup.state_[i] = Entry::Usable;
        // Eight-bit values are copied unchanged, so no entry built here is ever OutOfRange.
        for (int c = 0; c < 3; ++c) lookup.rgb_[i][c] = triples[3 * i + c];
    }
    return lookup;
}

Picture ColourLookup::Colourise(IndexedPicture picture, const std::string& pictureFile) const {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The pixels are stored row by row, width bytes to a row.
            const std::uint8_t index =
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            if (state_[index] == Entry::Usable) continue;
            const std::string where =
                "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            // A missing entry is reported against the picture file, while a bad component is
            // reported against the palette file, because that is where the fault can be mended.
            if (state_[index] == Entry::Missing) {
                throw ToolError(pictureFile, where + " has colour index " + std::to_string(index) +
                                                 ", but " + paletteFile_ + " gives only " +
                                                 std::to_string(count_) + " colours");
            }
            throw ToolError(paletteFile_, "colour " + std::to_string(index) + " (used by " + where +
                                              " of " + pictureFile + ") has a component of " +
                                              std::to_string(badComponent_[index]) + ", above 63");
        }
    }
    PalettedPicture paletted{std::move(picture), {}};
    for (int i = 0; i < count_; ++i) {
        // The palette always has count_ entries. Unusable ones become black, and the checks above
        // make sure no pixel refers to them.
        paletted.colours.push_back(state_[i] == Entry::Usable ? rgb_[i]
                                                              : formats::PngColour{0, 0, 0});
    }
    return Picture{std::move(paletted), {}};
}

}  // namespace tools
