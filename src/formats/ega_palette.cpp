/*
 * Each entry v gets three bytes from v's bits, bits 0-2 weighing 42 and bits 3-5 weighing 21; for
 * v = 20 (bits 2 and 4) that gives red 42, green 21, blue 0.
 */
#include "formats/ega_palette.h"

namespace formats {

std::array<std::uint8_t, 192> StandardEgaTable() {
    std::array<std::uint8_t, 192> table{};
    for (int v = 0; v < 64; ++v) {
        auto bit = [v](int n) { return (v >> n) & 1; };
        table[3 * v + 0] = static_cast<std::uint8_t>(42 * bit(2) + 21 * bit(5));
        table[3 * v + 1] = static_cast<std::uint8_t>(42 * bit(1) + 21 * bit(4));
        table[3 * v + 2] = static_cast<std::uint8_t>(42 * bit(0) + 21 * bit(3));
    }
    return table;
}

}  // namespace formats
