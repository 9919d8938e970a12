/*
 * Writes a palette as the bytes of one of four palette file formats and matches file extensions to
 * those formats, all driven by the PaletteFormats table. PaletteFormatOf and PaletteExtensionsText
 * both walk that table in its order, so the accepted extensions and the listed ones are the same
 * list.
 */
#include "palette_files.h"

#include <cstdio>

#include "file_access.h"

namespace tools {

namespace {

void Append(std::vector<std::uint8_t>& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Formats three numbers into a 32-byte buffer, which is ample for three colour components; longer
// output would be cut short by snprintf.
std::string Printed(const char* format, int a, int b, int c) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A name on one line of a text file: control characters would break the line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // Newlines are included, so a title cannot start a new header line in the GIMP file.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return text;
}

}  // namespace

std::optional<PaletteFormat> PaletteFormatOf(const std::string& path) {
    const std::string extension = UpperExtensionOf(path);
    for (const PaletteFormatInfo& info : PaletteFormats) {
        // Both sides are upper-cased, so 'pic.GPL' and 'pic.gpl' both give Gimp.
        if (extension == ToUpper(info.extension)) return info.format;
    }
    return std::nullopt;
}

std::string PaletteExtensionsText() {
    std::string text;
    const std::size_t count = std::size(PaletteFormats);
    for (std::size_t i = 0; i < count; ++i) {
        // ' or ' goes before the last entry and ', ' before the others; a single entry would stand
        // alone.
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += std::string(".") + PaletteFormats[i].extension;
    }
    return text;
}

std::vector<std::uint8_t> EncodePalette(PaletteFormat format,
                                        std::span<const formats::PngColour> colours,
                                        const std::string& title) {
    std::vector<std::uint8_t> bytes;
    switch (format) {
        case PaletteFormat::Gimp:
            Append(bytes, "GIMP Palette\nName: " + OneLine(title) + "\nColumns: 16\n#\n");
            for (std::size_t i = 0; i < colours.size(); ++i) {
                const auto& c = colours[i];
                // The components are right-aligned in three columns, e.g. ' 12 255   0', then a
                // tab and 'Index 3'.
                Append(bytes, Printed("%3d %3d %3d", c[0], c[1], c[2]) + "\tIndex " +
                                  std::to_string(i) + "\n");
            }
            break;
        case PaletteFormat::Jasc:
            // Paint Shop Pro's own files end their lines with CR LF.
            Append(bytes, "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n");
            for (const auto& c : colours)
                Append(bytes, Printed("%d %d %d", c[0], c[1], c[2]) + "\r\n");
            break;
        case PaletteFormat::Photoshop:
            // 256 entries always, then the number in use and "no transparent colour" (FFFFh),
            // both big-endian, as Photoshop writes a table of fewer colours.
            for (std::size_t i = 0; i < 256; ++i) {
                // Entries past the palette's end are written as black, so the table is always 768
                // bytes, followed by the 4 trailing ones.
                for (int k = 0; k < 3; ++k) bytes.push_back(i < colours.size() ? colours[i][k] : 0);
            }
            // For example, 16 colours give the bytes 00h 10h, and 256 colours give 01h 00h.
            bytes.push_back(static_cast<std::uint8_t>(colours.size() >> 8));
            bytes.push_back(static_cast<std::uint8_t>(colours.size() & 0xFF));
            bytes.push_back(0xFF);
            bytes.push_back(0xFF);
            break;
        case PaletteFormat::HexList:
            for (const auto& c : colours)
                Append(bytes, Printed("%02x%02x%02x", c[0], c[1], c[2]) + "\n");
            break;
    }
    return bytes;
}

}  // namespace tools
