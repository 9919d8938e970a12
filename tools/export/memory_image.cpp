/*
 * Turns a memory-image file into its load segment, offset and data bytes, and reports each way the
 * file can fail to match its header as a ToolError naming the file. ReadMemoryImage only reads the
 * whole file and hands the bytes to ParseMemoryImage, which checks them in a fixed order.
 */
#include "memory_image.h"

#include <cstdio>
#include <stdexcept>

#include "file_access.h"
#include "formats/memory_image.h"
#include "tool_error.h"

namespace tools {

using formats::MemoryImageHeaderBytes;

MemoryImage ParseMemoryImage(const std::string& path, std::span<const std::uint8_t> bytes,
                             std::size_t minimumLength, const std::string& what) {
    if (bytes.size() < MemoryImageHeaderBytes) {
        throw ToolError(path, "too short for a memory-image header (" +
                                  std::to_string(bytes.size()) + " bytes, " +
                                  std::to_string(MemoryImageHeaderBytes) + " needed)");
    }
    const formats::MemoryImageHeader header =
        formats::DecodeMemoryImageHeader(bytes.first<MemoryImageHeaderBytes>());
    if (header.Tag != formats::MemoryImageTag) {
        char found[8];
        // Two hex digits, the 'h' and the terminator fit the 8-byte buffer.
        std::snprintf(found, sizeof found, "%02Xh", header.Tag);
        throw ToolError(path,
                        std::string("not a memory-image file (first byte ") + found + ", not FDh)");
    }
    const std::size_t length = header.Length;
    // This cannot underflow, because the size was checked against the header length above.
    const std::size_t present = bytes.size() - MemoryImageHeaderBytes;
    if (present < length) {
        throw ToolError(path, "damaged: its header announces " + std::to_string(length) +
                                  " data bytes but only " + std::to_string(present) + " follow");
    }
    // This is checked after the length against the file, so a truncated file is reported as
    // damaged rather than as too small for its content.
    if (length < minimumLength) {
        throw ToolError(path, "holds " + std::to_string(length) + " data bytes, " + what +
                                  " needs " + std::to_string(minimumLength));
    }
    // Only the announced length is kept, so trailing bytes are dropped; the data is copied out of
    // the span into the result.
    const auto data = bytes.subspan(MemoryImageHeaderBytes, length);
    return MemoryImage{header.Segment, header.Offset, {data.begin(), data.end()}};
}

MemoryImage ReadMemoryImage(const std::string& path, std::size_t minimumLength,
                            const std::string& what) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return ParseMemoryImage(path, bytes, minimumLength, what);
}

}  // namespace tools
