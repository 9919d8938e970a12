#include "result_palette.h"

#include "file_access.h"
#include "memory_image.h"
#include "tool_error.h"

namespace tools {

namespace {
// The program saves its palettes from a 777-byte buffer: 256 colours and nine bytes more.
constexpr std::size_t PaletteBytes = 768;
constexpr std::size_t SavedPaletteBytes = 777;
}  // namespace

ColourLookup LoadResultPalette(const std::string& path) {
    const MemoryImage image = ReadMemoryImage(path, PaletteBytes, "a 256-colour palette");
    // A picture given where the palette goes (PIC.BLD for PIC.PLT) has a memory-image header
    // too, and its first 768 bytes would pass for colours.
    if (image.data.size() > SavedPaletteBytes) {
        throw ToolError(path, "holds " + std::to_string(image.data.size()) +
                                  " data bytes: not a 256-colour palette (768 to 777 bytes)" +
                                  (image.data.size() == 64000 ? ", but a 320x200 picture" : ""));
    }
    return ColourLookup::FromSixBit(path, image.data, 256);
}

std::string PaletteBeside(const std::string& picture, const std::string& palette) {
    if (!palette.empty()) return palette;
    const std::string name = StemOf(picture) + ".PLT";
    if (auto found = FindFile(DirectoryOf(picture), name)) return *found;
    throw ToolError(DirectoryOf(picture) + name,
                    "not found (the palette of " + picture + "); give it after the picture");
}

}  // namespace tools
