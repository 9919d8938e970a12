// Screen captures of the three kinds: a raster of 640-byte rows (EGA350SC.nnn and the like) and
// a palette file with the same extension (EGAPAL16.nnn): sixteen EGA colour values looked up in
// EGA.PLT, or sixteen colours. The program and the export tool read them through this table.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace formats {

enum class CapturePalette {
    EgaValues,  // 16 palette registers (EGA colour values, bits 0-5) and the border
    VgaColours  // 16 bytes that are no colours, then 16 red, green, blue triples of 0-63
};

struct CaptureKind {
    char Key;                        // the main-menu key and the export's --kind
    std::string_view RasterPrefix;   // "EGA350SC": the raster is RasterPrefix.nnn
    std::string_view PalettePrefix;  // "EGAPAL16": its palette file PalettePrefix.nnn
    CapturePalette Palette;
    int Height;  // rows of CaptureWidth bytes
};

inline constexpr int CaptureWidth = 640;
inline constexpr auto CaptureKinds = std::to_array<CaptureKind>({
    {'E', "EGA350SC", "EGAPAL16", CapturePalette::EgaValues, 350},
    {'X', "XGA480SC", "XGAPAL16", CapturePalette::EgaValues, 480},
    {'V', "VGA480SC", "VGAPAL16", CapturePalette::VgaColours, 480},
});

inline constexpr std::size_t EgaPaletteRecordBytes = 17;  // 16 registers and the border
inline constexpr std::size_t VgaPaletteBytes = 64;
inline constexpr std::size_t VgaColourStart = 16;  // the colours after the bytes skipped
inline constexpr int EgaColourValueBits = 63;      // bits 6 and 7 of a register are no colour

// The capture kind of a key, upper case; null for any other.
constexpr const CaptureKind* CaptureKindFor(char key) {
    for (const CaptureKind& kind : CaptureKinds) {
        if (kind.Key == key) return &kind;
    }
    return nullptr;
}

}  // namespace formats
