// From palette indices to 8-bit colours. A colour-register component (0 to 63) becomes
// v * 255 / 63 rounded, so 63 is full intensity.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "pictures.h"

namespace tools {

constexpr std::uint8_t SixBitToEightBit(int v) {
    return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

class ColourLookup {
  public:
    // `count` entries of red, green, blue (0 to 63) from `triples`; `paletteFile` names the
    // file in messages. Indices from `count` on are not colours of the picture.
    static ColourLookup FromSixBit(const std::string& paletteFile,
                                   std::span<const std::uint8_t> triples, int count);
    // Entries already of 8 bits (a GIF's colour table).
    static ColourLookup FromEightBit(const std::string& paletteFile,
                                     std::span<const std::uint8_t> triples, int count);

    // The picture with the whole palette: a pixel whose index is no colour, or whose colour
    // has a component above 63, is a ToolError (`pictureFile` names the raster). Entries no
    // pixel can use (above 63) are given as black.
    Picture Colourise(IndexedPicture picture, const std::string& pictureFile) const;

  private:
    enum class Entry : std::uint8_t { Usable, Missing, OutOfRange };
    std::string paletteFile_;
    int count_ = 0;
    std::array<formats::PngColour, 256> rgb_{};
    std::array<Entry, 256> state_{};
    std::array<int, 256> badComponent_{};
};

}  // namespace tools
