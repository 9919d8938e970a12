#include "memory_image.h"

#include <cstdio>
#include <stdexcept>

#include "file_access.h"
#include "tool_error.h"

namespace tools {

static std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

MemoryImage ParseMemoryImage(const std::string& path, std::span<const std::uint8_t> bytes,
                             std::size_t minimumLength, const std::string& what) {
    if (bytes.size() < MemoryImageHeaderSize) {
        throw ToolError(path, "too short for a memory-image header (" +
                                  std::to_string(bytes.size()) + " bytes, 7 needed)");
    }
    if (bytes[0] != MemoryImageTag) {
        char found[8];
        std::snprintf(found, sizeof found, "%02Xh", bytes[0]);
        throw ToolError(path,
                        std::string("not a memory-image file (first byte ") + found + ", not FDh)");
    }
    MemoryImage image;
    image.segment = Word(bytes, 1);
    image.offset = Word(bytes, 3);
    const std::size_t length = Word(bytes, 5);
    const std::size_t present = bytes.size() - MemoryImageHeaderSize;
    if (present < length) {
        throw ToolError(path, "damaged: its header announces " + std::to_string(length) +
                                  " data bytes but only " + std::to_string(present) + " follow");
    }
    if (length < minimumLength) {
        throw ToolError(path, "holds " + std::to_string(length) + " data bytes, " + what +
                                  " needs " + std::to_string(minimumLength));
    }
    image.data.assign(bytes.begin() + MemoryImageHeaderSize,
                      bytes.begin() + static_cast<std::ptrdiff_t>(MemoryImageHeaderSize + length));
    return image;
}

MemoryImage ReadMemoryImage(const std::string& path, std::size_t minimumLength,
                            const std::string& what) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return ParseMemoryImage(path, bytes, minimumLength, what);
}

}  // namespace tools
