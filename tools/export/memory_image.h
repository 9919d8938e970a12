// Reading memory-image files (formats/memory_image.h) with the tools' messages: EGA.PLT,
// TEMP.PLT, the .BLD/.PLT results and MVGASCRN.PLT.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct MemoryImage {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    std::vector<std::uint8_t> data;
};

// Reads `path` and checks the header against the file; the data must hold at least
// `minimumLength` bytes (`what` names the content in the message). Bytes after the data
// are ignored, as the program's loader does.
MemoryImage ReadMemoryImage(const std::string& path, std::size_t minimumLength,
                            const std::string& what);
// Same, from bytes already read (`path` only names the file in messages).
MemoryImage ParseMemoryImage(const std::string& path, std::span<const std::uint8_t> bytes,
                             std::size_t minimumLength, const std::string& what);

}  // namespace tools
