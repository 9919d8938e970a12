// Memory-image files: byte FDh, segment, offset and data length (16-bit little-endian),
// then the data bytes. EGA.PLT, TEMP.PLT, the .BLD/.PLT results and MVGASCRN.PLT use it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

inline constexpr std::uint8_t MemoryImageTag = 0xFD;
inline constexpr std::size_t MemoryImageHeaderSize = 7;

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

// The file's bytes for the given header fields and data (at most 65,535 bytes).
std::vector<std::uint8_t> EncodeMemoryImage(std::uint16_t segment, std::uint16_t offset,
                                            std::span<const std::uint8_t> data);

}  // namespace tools
