/*
 * Turns palettes into capture palette-file bytes: either 16 register values plus a zero border
 * byte, or the register numbers 0 to 15 followed by 16 six-bit RGB triples.
 */
#include "capture_palette_files.h"

#include "export/capture_files.h"

namespace tools {

std::vector<std::uint8_t> EncodeEgaPaletteRecord(std::span<const std::uint8_t, 16> registers) {
    std::vector<std::uint8_t> record(registers.begin(), registers.end());
    record.push_back(0);  // border
    return record;
}

std::vector<std::uint8_t> EncodeVgaPaletteFile(std::span<const Rgb6> colours) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(formats::VgaPaletteBytes);
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    for (std::size_t i = 0; i < 16; ++i) {
        // A short span pads with black, and entries past the 16th are ignored.
        const Rgb6 c = i < colours.size() ? colours[i] : Rgb6{0, 0, 0};
        bytes.insert(bytes.end(), c.begin(), c.end());
    }
    return bytes;
}

}  // namespace tools
