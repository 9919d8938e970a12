#include "capture_files.h"

#include <algorithm>

#include "colour_lookup.h"
#include "file_access.h"
#include "memory_image.h"
#include "tool_error.h"

namespace tools {

static constexpr std::array<CaptureFormat, 3> Formats{{
    {CaptureKind::Ega, "EGA350SC", "EGAPAL16", 350},
    {CaptureKind::ExtendedEga, "XGA480SC", "XGAPAL16", 480},
    {CaptureKind::Vga, "VGA480SC", "VGAPAL16", 480},
}};

const CaptureFormat& FormatOf(CaptureKind kind) {
    for (const CaptureFormat& format : Formats) {
        if (format.kind == kind) return format;
    }
    return Formats.front();
}

std::optional<CaptureKind> CaptureKindFromName(const std::string& raster) {
    const std::string name = ToUpper(NameOf(raster));
    for (const CaptureFormat& format : Formats) {
        if (name.rfind(format.rasterPrefix, 0) == 0) return format.kind;
    }
    return std::nullopt;
}

std::optional<CaptureKind> CaptureKindFromLetter(const std::string& letter) {
    const std::string upper = ToUpper(letter);
    for (const CaptureFormat& format : Formats) {
        if (upper.size() == 1 && upper[0] == static_cast<char>(format.kind)) return format.kind;
    }
    return std::nullopt;
}

std::string CapturePaletteName(const std::string& raster, CaptureKind kind) {
    const std::string name = NameOf(raster);
    const std::string prefix = FormatOf(kind).rasterPrefix;
    const bool prefixed = ToUpper(name).rfind(prefix, 0) == 0;
    // A raster named otherwise keeps its extension: mycap.003 goes with EGAPAL16.003.
    std::string rest;
    if (prefixed) {
        rest = name.substr(prefix.size());
    } else if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        rest = name.substr(dot);
    }
    return FormatOf(kind).palettePrefix + rest;
}

std::array<std::uint8_t, EgaTableBytes> LoadEgaTable(const std::string& path) {
    const MemoryImage image = ReadMemoryImage(path, EgaTableBytes, "the table of 64 EGA colours");
    std::array<std::uint8_t, EgaTableBytes> table{};
    std::copy_n(image.data.begin(), EgaTableBytes, table.begin());
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] > 63) {
            throw ToolError(path, "EGA colour value " + std::to_string(i / 3) +
                                      " has a component of " + std::to_string(table[i]) +
                                      ", above 63");
        }
    }
    return table;
}

static std::string FindEgaTable(const std::string& raster, const std::string& egaPlt) {
    if (!egaPlt.empty()) return egaPlt;
    if (auto found = FindFile(DirectoryOf(raster), "EGA.PLT")) return *found;
    if (auto found = FindFile("", "EGA.PLT")) return *found;
    throw ToolError("EGA.PLT", "not found beside " + raster +
                                   " nor in the current directory; name it with --ega-plt");
}

static std::string FindCapturePalette(const std::string& raster, CaptureKind kind,
                                      const std::string& palette) {
    if (!palette.empty()) return palette;
    const std::string name = CapturePaletteName(raster, kind);
    if (auto found = FindFile(DirectoryOf(raster), name)) return *found;
    throw ToolError(DirectoryOf(raster) + name,
                    "not found (the palette file of " + raster + "); name it with --palette");
}

// The 16 source colours as red, green, blue triples of 0 to 63 (or above, when a VGA
// palette file holds such bytes: they are taken as stored and refused where used).
static std::array<std::uint8_t, 48> SourceColours(const std::string& raster, CaptureKind kind,
                                                  const std::string& paletteFile,
                                                  const std::string& egaPlt) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(paletteFile);
    std::array<std::uint8_t, 48> colours{};
    if (kind == CaptureKind::Vga) {
        if (bytes.size() < VgaPaletteBytes) {
            throw ToolError(paletteFile, "short: " + std::to_string(bytes.size()) +
                                             " bytes, a VGA palette file holds 64");
        }
        std::copy_n(bytes.begin() + 16, colours.size(), colours.begin());
        return colours;
    }
    if (bytes.size() < EgaPaletteRecordBytes) {
        throw ToolError(paletteFile, "short: " + std::to_string(bytes.size()) +
                                         " bytes, an EGA palette record holds 17");
    }
    const auto table = LoadEgaTable(FindEgaTable(raster, egaPlt));
    for (int i = 0; i < 16; ++i) {
        const int value = bytes[i] & 63;  // bits 6 and 7 are no part of the colour value
        std::copy_n(table.begin() + 3 * value, 3, colours.begin() + 3 * i);
    }
    return colours;
}

RgbImage LoadCapturePicture(const std::string& raster, CaptureKind kind, const std::string& palette,
                            const std::string& egaPlt) {
    const CaptureFormat& format = FormatOf(kind);
    std::vector<std::uint8_t> bytes = ReadWholeFile(raster);
    const std::size_t needed = static_cast<std::size_t>(CaptureWidth) * format.height;
    if (bytes.size() < needed) {
        throw ToolError(raster, "short: " + std::to_string(bytes.size()) + " bytes, a 640x" +
                                    std::to_string(format.height) + " capture needs " +
                                    std::to_string(needed));
    }
    bytes.resize(needed);  // bytes after the picture are never read
    const std::string paletteFile = FindCapturePalette(raster, kind, palette);
    const auto colours = SourceColours(raster, kind, paletteFile, egaPlt);
    const ColourLookup lookup = ColourLookup::FromSixBit(NameOf(paletteFile), colours, 16);
    return lookup.Colourise(IndexedPicture{CaptureWidth, format.height, std::move(bytes)}, raster);
}

}  // namespace tools
