// Screen captures of the three kinds: a 640-byte-per-row raster and its palette file
// (EGAPAL16/XGAPAL16: 16 EGA colour values looked up in EGA.PLT; VGAPAL16: 16 colours).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/captures.h"
#include "pictures.h"

namespace tools {

enum class CaptureKind : char { Ega = 'E', ExtendedEga = 'X', Vga = 'V' };

inline constexpr std::size_t EgaTableBytes = 192;  // 64 entries of EGA.PLT

// The program's record of a kind (formats/captures.h).
const formats::CaptureKind& FormatOf(CaptureKind kind);
// E, X or V from the raster's name (EGA350SC.nnn, XGA480SC.nnn, VGA480SC.nnn).
std::optional<CaptureKind> CaptureKindFromName(const std::string& raster);
std::optional<CaptureKind> CaptureKindFromLetter(const std::string& letter);
// The palette file's name: its prefix followed by what follows the raster's prefix.
std::string CapturePaletteName(const std::string& raster, CaptureKind kind);

// EGA.PLT: 64 entries of red, green, blue, each 0 to 63.
std::array<std::uint8_t, EgaTableBytes> LoadEgaTable(const std::string& path);

// The capture in its colours. `palette` and `egaPlt` may be empty: the palette file is then
// the one beside the raster, EGA.PLT the one beside it or else in the current directory.
Picture LoadCapturePicture(const std::string& raster, CaptureKind kind, const std::string& palette,
                           const std::string& egaPlt);

}  // namespace tools
