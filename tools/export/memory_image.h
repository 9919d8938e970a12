// Memory-image files: byte FDh, segment, offset and data length (16-bit little-endian),
// then the data bytes. EGA.PLT, TEMP.PLT, the .BLD/.PLT results and MVGASCRN.PLT use it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/memory_image.h"

namespace tools {

using host::EncodeMemoryImage;
using host::MemoryImageTag;
inline constexpr std::size_t MemoryImageHeaderSize = host::MemoryImageHeaderBytes;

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
