// A picture's palette as a file other programs read, the format told by the extension.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/png_writer.h"

namespace tools {

enum class PaletteFormat { Gimp, Jasc, Photoshop, HexList };

struct PaletteFormatInfo {
    PaletteFormat format;
    const char* extension;  // lower case, without the dot
    const char* name;
    const char* readBy;  // what reads it, for the help
};

inline constexpr PaletteFormatInfo PaletteFormats[] = {
    {PaletteFormat::Gimp, "gpl", "GIMP palette", "GIMP, Krita, Inkscape, Aseprite"},
    {PaletteFormat::Jasc, "pal", "JASC palette", "Aseprite, Paint Shop Pro"},
    {PaletteFormat::Photoshop, "act", "Adobe colour table", "Photoshop, Aseprite"},
    {PaletteFormat::HexList, "hex", "RRGGBB a line", "Lospec, Aseprite"},
};

// By the extension of `path`, without regard to case; nothing for any other.
std::optional<PaletteFormat> PaletteFormatOf(const std::string& path);
// ".gpl, .pal, .act or .hex".
std::string PaletteExtensionsText();

// The file's bytes: every colour of the palette in its order, so entry i is index i of the
// picture. `title` names the palette where the format has room for a name.
std::vector<std::uint8_t> EncodePalette(PaletteFormat format,
                                        std::span<const formats::PngColour> colours,
                                        const std::string& title);

}  // namespace tools
