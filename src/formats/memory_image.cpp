/*
 * Builds and parses memory-image files, which hold a seven-byte header (a tag and three
 * little-endian words) followed by the data. Saving and writing both go through FileBytes, which
 * turns an oversized buffer into a file error before EncodeMemoryImage lays out the header.
 * Loading reads the header into a stack array, checks its tag and length, then reads the data
 * straight into the caller's buffer. HandleGuard closes any handle the loader or saver opened if
 * an exception leaves early. The saver releases its handle and closes it itself, so a failing
 * close is reported.
 */
#include "formats/memory_image.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/dos_files.h"

namespace formats {

namespace {

std::uint16_t Word(std::span<const std::uint8_t, MemoryImageHeaderBytes> bytes, std::size_t at) {
    // Low byte first: bytes 0x34, 0x12 give 0x1234. The shift works on the value promoted to int,
    // so the high byte survives until the cast.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Closes a handle on every path out; a failed close after reading loses nothing, so only the
// close after writing (Release, then Close) reports one.
class HandleGuard {
  public:
    HandleGuard(host::DosFiles& files, int handle) : files_(files), handle_(handle) {}
    ~HandleGuard() {
        // A released guard holds 0, so handle 0 is taken to mean that there is nothing to close.
        if (handle_ == 0) return;
        // A destructor may run while another exception unwinds, and a second throw then would
        // terminate the program, so close errors are dropped here.
        try {
            files_.Close(handle_);
        } catch (const host::FileError&) {
        }
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    int Get() const { return handle_; }
    // Hands the handle to the caller and leaves 0 behind, so the destructor skips the close.
    int Release() { return std::exchange(handle_, 0); }

  private:
    host::DosFiles& files_;
    int handle_;
};

}  // namespace

MemoryImageHeader DecodeMemoryImageHeader(
    std::span<const std::uint8_t, MemoryImageHeaderBytes> bytes) {
    // Bytes 1-2 are the segment, 3-4 the offset and 5-6 the length; the fixed-size span guarantees
    // that all seven bytes exist.
    return MemoryImageHeader{bytes[0], Word(bytes, 1), Word(bytes, 3), Word(bytes, 5)};
}

std::vector<std::uint8_t> EncodeMemoryImage(std::uint16_t segment, std::uint16_t offset,
                                            std::span<const std::uint8_t> data) {
    // The length field has 16 bits, so 65,536 bytes would wrap to 0 in the header; refusing here
    // keeps the cast below exact.
    if (data.size() > 0xFFFF) throw std::length_error("memory image longer than 65,535 bytes");
    const auto length = static_cast<std::uint16_t>(data.size());
    std::vector<std::uint8_t> bytes(MemoryImageHeaderBytes + data.size());
    bytes[0] = MemoryImageTag;
    bytes[1] = static_cast<std::uint8_t>(segment & 0xFF);
    bytes[2] = static_cast<std::uint8_t>(segment >> 8);
    bytes[3] = static_cast<std::uint8_t>(offset & 0xFF);
    bytes[4] = static_cast<std::uint8_t>(offset >> 8);
    bytes[5] = static_cast<std::uint8_t>(length & 0xFF);
    bytes[6] = static_cast<std::uint8_t>(length >> 8);
    // The data starts at byte 7, so empty data gives a file of only the seven header bytes.
    std::copy(data.begin(), data.end(), bytes.begin() + MemoryImageHeaderBytes);
    return bytes;
}

std::size_t LoadMemoryImage(host::DosFiles& files, std::string_view name,
                            std::span<std::uint8_t> buf, std::size_t* received) {
    HandleGuard handle(files, files.OpenReadOrRaiseByErrno(name));
    std::array<std::uint8_t, MemoryImageHeaderBytes> bytes{};
    // A file shorter than seven bytes reads fewer, but the zero-filled array keeps the decode
    // defined, and the check below rejects the result.
    const std::size_t got = files.Read(handle.Get(), bytes.data(), bytes.size());
    const MemoryImageHeader header = DecodeMemoryImageHeader(bytes);
    if (got < bytes.size() || header.Tag != MemoryImageTag) {
        throw host::FileError(host::error::BadFileNameOrNumber,
                              "Incorrect file format: " + std::string(name));
    }
    // Checked before reading, so a large announced length can never write past buf.
    if (header.Length > buf.size()) {
        throw host::FileError(host::error::BadFileNameOrNumber,
                              "Incorrect file format: " + std::string(name) + " holds " +
                                  std::to_string(header.Length) + " bytes, room for " +
                                  std::to_string(buf.size()));
    }
    // A file cut short yields fewer bytes than Length, yet the return is still the announced
    // length. With Length 100 and 60 data bytes, the call returns 100 and sets *received to 60.
    const std::size_t data = files.Read(handle.Get(), buf.data(), header.Length);
    if (received) *received = data;
    return header.Length;
}

namespace {

// The file's bytes; more than a memory image can record is a file error, not a program error.
std::vector<std::uint8_t> FileBytes(std::uint16_t segment, std::uint16_t offset,
                                    std::span<const std::uint8_t> data) {
    // This is the same limit EncodeMemoryImage enforces, but raised as FileError so that callers
    // handling file failures catch it. It also fires before SaveMemoryImage creates anything.
    if (data.size() > 0xFFFF) {
        throw host::FileError(host::error::BadFileNameOrNumber,
                              "memory image of " + std::to_string(data.size()) + " bytes");
    }
    return EncodeMemoryImage(segment, offset, data);
}

}  // namespace

void SaveMemoryImage(host::DosFiles& files, std::string_view name, std::uint16_t segment,
                     std::uint16_t offset, std::span<const std::uint8_t> data) {
    // Encoding comes first, so an oversized image throws before the file exists and no empty file
    // is left behind.
    const std::vector<std::uint8_t> bytes = FileBytes(segment, offset, data);
    HandleGuard handle(files, files.CreateOrRaiseByErrno(name));
    files.Write(handle.Get(), bytes.data(), bytes.size());
    // Release followed by Close lets a close failure propagate; if Write throws instead, the guard
    // closes the handle quietly.
    files.Close(handle.Release());
}

void WriteMemoryImage(host::DosFiles& files, int handle, std::uint16_t segment,
                      std::uint16_t offset, std::span<const std::uint8_t> data) {
    const std::vector<std::uint8_t> bytes = FileBytes(segment, offset, data);
    // The handle is neither closed nor released here; the caller keeps it.
    files.Write(handle, bytes.data(), bytes.size());
}

}  // namespace formats
