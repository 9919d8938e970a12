// The palette files of the three capture kinds, as bytes.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "gif87a_encoder.h"

namespace tools {

// EGAPAL16 and XGAPAL16: the 16 palette-register values (EGA colour values 0 to 63), then the
// border register, 0.
std::vector<std::uint8_t> EncodeEgaPaletteRecord(std::span<const std::uint8_t, 16> registers);

// VGAPAL16: the 16 palette registers 0 to 15 (never read as colours), then red, green and blue
// of each of the 16 colours; entries beyond `colours` are black.
std::vector<std::uint8_t> EncodeVgaPaletteFile(std::span<const Rgb6> colours);

}  // namespace tools
