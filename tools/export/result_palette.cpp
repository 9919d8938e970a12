#include "result_palette.h"

#include "file_access.h"
#include "memory_image.h"
#include "tool_error.h"

namespace tools {

ColourLookup LoadResultPalette(const std::string& path) {
    const MemoryImage image = ReadMemoryImage(path, 768, "a 256-colour palette");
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
