/*
 * Loads a screen-capture raster of kind E, X or V and gives it its real colours. The kind and the
 * palette file's name can both be worked out from the raster's name. LoadCapturePicture checks
 * that the raster is long enough and finds the palette file. SourceColours then turns the
 * palette's 16 entries into red, green, blue triples: a VGA palette file holds them directly,
 * while an EGA record holds values that pick triples out of the 64-entry table in EGA.PLT.
 * ColourLookup checks the result against the pixels and colours the picture.
 */
#include "capture_files.h"

#include <algorithm>

#include "colour_lookup.h"
#include "file_access.h"
#include "formats/ega_palette.h"
#include "memory_image.h"
#include "tool_error.h"

namespace tools {

// When no record matches the kind, the first record in the table is used, so the caller always
// gets a valid reference and never a null pointer.
const formats::CaptureKind& FormatOf(CaptureKind kind) {
    const formats::CaptureKind* format = formats::CaptureKindFor(static_cast<char>(kind));
    return format != nullptr ? *format : formats::CaptureKinds.front();
}

std::optional<CaptureKind> CaptureKindFromName(const std::string& raster) {
    // Only the name, uppercased, is compared, so directory parts and the name's case play no part.
    // Because the comparison is against uppercase text, only a prefix written in upper case can
    // ever match. The first record whose prefix matches wins.
    const std::string name = ToUpper(NameOf(raster));
    for (const formats::CaptureKind& format : formats::CaptureKinds) {
        if (name.rfind(format.RasterPrefix, 0) == 0) return static_cast<CaptureKind>(format.Key);
    }
    return std::nullopt;
}

std::optional<CaptureKind> CaptureKindFromLetter(const std::string& letter) {
    // Uppercasing lets "e" and "E" both match. A letter of any length other than one never
    // matches, so "EX" and "" give nullopt.
    const std::string upper = ToUpper(letter);
    for (const formats::CaptureKind& format : formats::CaptureKinds) {
        if (upper.size() == 1 && upper[0] == format.Key)
            return static_cast<CaptureKind>(format.Key);
    }
    return std::nullopt;
}

std::string CapturePaletteName(const std::string& raster, CaptureKind kind) {
    const std::string name = NameOf(raster);
    const std::string prefix(FormatOf(kind).RasterPrefix);
    // The prefix test runs on the uppercased name, but the rest is cut from the name as written,
    // so the case of the rest is kept. For example, a raster named with its kind's prefix followed
    // by ".003" gives the palette prefix followed by ".003".
    const bool prefixed = ToUpper(name).rfind(prefix, 0) == 0;
    // A raster named otherwise keeps its extension: mycap.003 goes with EGAPAL16.003.
    std::string rest;
    if (prefixed) {
        rest = name.substr(prefix.size());
    } else if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        rest = name.substr(dot);
    }
    return std::string(FormatOf(kind).PalettePrefix) + rest;
}

std::array<std::uint8_t, EgaTableBytes> LoadEgaTable(const std::string& path) {
    const MemoryImage image = ReadMemoryImage(path, EgaTableBytes, "the table of 64 EGA colours");
    std::array<std::uint8_t, EgaTableBytes> table{};
    std::copy_n(image.data.begin(), EgaTableBytes, table.begin());
    // Every byte must be 0 to 63. The entry reported is the byte's index divided by 3, so a bad
    // byte 7 is reported as colour value 2.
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
    // A name given explicitly is used as it is and is not checked here. The search then tries the
    // raster's own directory before the empty directory, which the error message names as the
    // current directory.
    if (!egaPlt.empty()) return egaPlt;
    const std::string table(formats::EgaTableName);
    if (auto found = FindFile(DirectoryOf(raster), table)) return *found;
    if (auto found = FindFile("", table)) return *found;
    throw ToolError(table, "not found beside " + raster +
                               " nor in the current directory; name it with --ega-plt");
}

static std::string FindCapturePalette(const std::string& raster, CaptureKind kind,
                                      const std::string& palette) {
    // Unlike EGA.PLT, the palette file is searched for only beside the raster, with no fallback to
    // the current directory.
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
    // EGA.PLT is read only on the EGA path, so a VGA capture never needs it. In the VGA branch, 48
    // bytes starting at VgaColourStart are copied as they are, with no range check.
    if (FormatOf(kind).Palette == formats::CapturePalette::VgaColours) {
        if (bytes.size() < formats::VgaPaletteBytes) {
            throw ToolError(paletteFile, "short: " + std::to_string(bytes.size()) +
                                             " bytes, a VGA palette file holds 64");
        }
        std::copy_n(bytes.begin() + formats::VgaColourStart, colours.size(), colours.begin());
        return colours;
    }
    if (bytes.size() < formats::EgaPaletteRecordBytes) {
        throw ToolError(paletteFile, "short: " + std::to_string(bytes.size()) +
                                         " bytes, an EGA palette record holds 17");
    }
    const auto table = LoadEgaTable(FindEgaTable(raster, egaPlt));
    // Each of the first 16 record bytes is masked and then picks a triple from the table. For
    // example, a masked value of 5 copies table bytes 15 to 17 into colour i.
    for (int i = 0; i < 16; ++i) {
        const int value = bytes[i] & formats::EgaColourValueBits;
        std::copy_n(table.begin() + 3 * value, 3, colours.begin() + 3 * i);
    }
    return colours;
}

Picture LoadCapturePicture(const std::string& raster, CaptureKind kind, const std::string& palette,
                           const std::string& egaPlt) {
    const formats::CaptureKind& format = FormatOf(kind);
    std::vector<std::uint8_t> bytes = ReadWholeFile(raster);
    // For example, a capture 350 rows high needs 640 × 350 = 224000 bytes. A shorter file is
    // refused, and a longer one is trimmed to this size.
    const std::size_t needed = static_cast<std::size_t>(formats::CaptureWidth) * format.Height;
    if (bytes.size() < needed) {
        throw ToolError(raster, "short: " + std::to_string(bytes.size()) + " bytes, a 640x" +
                                    std::to_string(format.Height) + " capture needs " +
                                    std::to_string(needed));
    }
    bytes.resize(needed);  // bytes after the picture are never read
    const std::string paletteFile = FindCapturePalette(raster, kind, palette);
    const auto colours = SourceColours(raster, kind, paletteFile, egaPlt);
    // With a count of 16, any pixel byte of 16 or more hits a Missing entry. A component above 63
    // only raises an error if some pixel uses that colour.
    const ColourLookup lookup = ColourLookup::FromSixBit(NameOf(paletteFile), colours, 16);
    return lookup.Colourise(IndexedPicture{formats::CaptureWidth, format.Height, std::move(bytes)},
                            raster);
}

}  // namespace tools
