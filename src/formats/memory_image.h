// The memory-image file format: FDh, a 16-bit segment, a 16-bit offset and a 16-bit length n
// (all little-endian), then the n data bytes. EGA.PLT, TEMP.PLT, the .BLD/.PLT results and
// MVGASCRN.PLT use it; the program and the tools read and write it through these functions.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace host {
class DosFiles;
}

namespace formats {

inline constexpr std::uint8_t MemoryImageTag = 0xFD;
inline constexpr std::size_t MemoryImageHeaderBytes = 7;

struct MemoryImageHeader {
    std::uint8_t Tag = 0;
    std::uint16_t Segment = 0;
    std::uint16_t Offset = 0;
    std::uint16_t Length = 0;  // data bytes announced
};

// The fields of a header as they stand (the tag is not checked here).
MemoryImageHeader DecodeMemoryImageHeader(
    std::span<const std::uint8_t, MemoryImageHeaderBytes> bytes);

// The whole file for data; more than 65,535 bytes cannot be recorded (std::length_error).
std::vector<std::uint8_t> EncodeMemoryImage(std::uint16_t segment, std::uint16_t offset,
                                            std::span<const std::uint8_t> data);

// The program's loader: the data goes into buf from its first byte; a short header, a wrong
// tag or more data than buf holds is a file error (52). Returns n. A file cut short leaves
// the rest of buf as it was; received, when given, is set to the number of data bytes the
// file really held.
std::size_t LoadMemoryImage(host::DosFiles& files, std::string_view name,
                            std::span<std::uint8_t> buf, std::size_t* received = nullptr);
// Writes the whole file in one write; more than 65,535 bytes is refused (52) before the file
// is created.
void SaveMemoryImage(host::DosFiles& files, std::string_view name, std::uint16_t segment,
                     std::uint16_t offset, std::span<const std::uint8_t> data);
// The same into a file the caller opened (a staged one, say), which stays open.
void WriteMemoryImage(host::DosFiles& files, int handle, std::uint16_t segment,
                      std::uint16_t offset, std::span<const std::uint8_t> data);

}  // namespace formats
