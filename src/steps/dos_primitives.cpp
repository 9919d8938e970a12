/*
 * Passes DOS-style create, open, seek, read, write and close calls on to host::DosFiles, cutting
 * each name at its terminating 0. A failed create or open comes back as a status with handle 0 and
 * a DOS error code; HandleOrRaise turns that into a FileError carrying the matching host error
 * number.
 */
#include "steps/dos_primitives.h"

#include <cstring>
#include <string>

namespace steps {

namespace {

// DOS code for an invalid access mode: DosOpen returns it for access 3, and HandleOrRaise maps it
// to BadFileMode.
constexpr int kInvalidAccessCode = 12;

// The callers hand over ASCIIZ names; the text ends at the first 0.
std::string_view AsciizText(std::string_view name) {
    // With no 0 in the name, find gives npos and substr keeps the whole name.
    return name.substr(0, name.find('\0'));
}

}  // namespace

DosStatus DosCreate(host::DosFiles& files, std::string_view name) {
    return files.Create(AsciizText(name));
}

DosStatus DosOpen(host::DosFiles& files, std::string_view name, int access, int /*sharing*/) {
    // Only the low two bits pick the mode, so access 0x42 opens for reading and writing.
    switch (access & 3) {
        case 0:
            return files.Open(AsciizText(name), false);
        case 1:
        case 2:
            return files.Open(AsciizText(name), true);
        default:
            return DosStatus{0, kInvalidAccessCode};
    }
}

int HandleOrRaise(const DosStatus& status, std::string_view name) {
    if (status.handle != 0) return status.handle;
    // Codes not listed below, such as 6, keep this general access error.
    int number = host::error::PathFileAccess;
    switch (status.dosError) {
        case 2:
            number = host::error::FileNotFound;
            break;
        case 3:
            number = host::error::PathNotFound;
            break;
        case 4:
            number = host::error::TooManyFiles;
            break;
        case 5:
            number = host::error::PermissionDenied;
            break;
        case kInvalidAccessCode:
            number = host::error::BadFileMode;
            break;
        default:
            break;
    }
    throw host::FileError(number, "cannot open " + std::string(AsciizText(name)));
}

void DosSeekRecord(host::DosFiles& files, int handle, std::uint16_t recordLength,
                   std::uint16_t recordNumber) {
    // For example, record 3 of 128 bytes gives index 2 and position 256.
    const auto index = static_cast<std::uint16_t>(recordNumber - 1);  // record 0 wraps to 65535
    const std::uint32_t position = static_cast<std::uint32_t>(index) * recordLength;
    files.Seek(handle, position);
}

void DosReadBlock(host::DosFiles& files, int handle, std::size_t count, std::uint8_t* buf) {
    files.Read(handle, buf, count);
}

void DosWriteBlock(host::DosFiles& files, int handle, std::size_t count, const std::uint8_t* buf) {
    files.Write(handle, buf, count);
}

void DosClose(host::DosFiles& files, int handle) {
    if (files.IsOpen(handle)) files.Close(handle);
}

void MoveBlock(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    if (count != 0) std::memmove(dst, src, count);
}

}  // namespace steps
