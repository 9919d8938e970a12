// The memory-image file format: FDh, a 16-bit segment, a 16-bit offset and a 16-bit length n
// (all little-endian), then the n data bytes.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace host {

inline constexpr std::uint8_t MemoryImageTag = 0xFD;
inline constexpr std::size_t MemoryImageHeaderBytes = 7;

// The whole file for data; more than 65,535 bytes cannot be recorded (std::length_error).
std::vector<std::uint8_t> EncodeMemoryImage(std::uint16_t segment, std::uint16_t offset,
                                            std::span<const std::uint8_t> data);

}  // namespace host
