// Bitmap fonts of the emulated adapter, generated at build time from the console fonts.
#pragma once
#include <cstdint>

namespace host {

// Rows of the glyph of code-page-437 character ch, top row first, bit 7 the leftmost pixel.
const std::uint8_t* Glyph8x16(std::uint8_t ch);  // 16 rows
const std::uint8_t* Glyph8x8(std::uint8_t ch);   // 8 rows

}  // namespace host
