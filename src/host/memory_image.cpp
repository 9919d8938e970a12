/*
 * Builds a whole memory-image file in one buffer: the tag byte, then the segment, offset and
 * length, each stored low byte first, then the data copied in after the seven header bytes. A
 * length of 0 gives a file of only the header.
 */
#include "host/memory_image.h"

#include <algorithm>
#include <stdexcept>

namespace host {

std::vector<std::uint8_t> EncodeMemoryImage(std::uint16_t segment, std::uint16_t offset,
                                            std::span<const std::uint8_t> data) {
    if (data.size() > 0xFFFF) throw std::length_error("memory image longer than 65,535 bytes");
    // The size check above makes this narrowing exact.
    const auto length = static_cast<std::uint16_t>(data.size());
    std::vector<std::uint8_t> bytes(MemoryImageHeaderBytes + data.size());
    bytes[0] = MemoryImageTag;
    bytes[1] = static_cast<std::uint8_t>(segment & 0xFF);
    bytes[2] = static_cast<std::uint8_t>(segment >> 8);
    bytes[3] = static_cast<std::uint8_t>(offset & 0xFF);
    bytes[4] = static_cast<std::uint8_t>(offset >> 8);
    bytes[5] = static_cast<std::uint8_t>(length & 0xFF);
    bytes[6] = static_cast<std::uint8_t>(length >> 8);
    std::copy(data.begin(), data.end(), bytes.begin() + MemoryImageHeaderBytes);
    return bytes;
}

}  // namespace host
