// Handle-level file access and block moves for the large untyped files (captures, TEMP.RAW,
// the 256-colour rasters): thin wrappers over the host's DOS-style files, keeping the calling
// conventions the image code is written against.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/dos_files.h"

namespace steps {

using DosStatus = host::DosFiles::Status;

// A new file, or an existing one cut to length 0, open for reading and writing. Failure comes
// back as handle 0 and a DOS error code. The name may end with the terminating 0 the callers
// append; nothing after it counts.
DosStatus DosCreate(host::DosFiles& files, std::string_view name);
// Access 0 = read, 1 = write, 2 = read and write (3 is refused with DOS code 12); sharing has
// no effect on this host.
DosStatus DosOpen(host::DosFiles& files, std::string_view name, int access, int sharing);
// The handle of a successful create or open; a failed one raises FileError with the error
// number its DOS code stands for, so it reaches the file-error path instead of being used as
// handle 0.
int HandleOrRaise(const DosStatus& status, std::string_view name);

// Positions at record recordNumber (from 1) of recordLength bytes: ((recordNumber - 1) mod
// 65536) * recordLength, an unsigned 32-bit position.
void DosSeekRecord(host::DosFiles& files, int handle, std::uint16_t recordLength,
                   std::uint16_t recordNumber);
// Reads count bytes from the current position; at the end of the file fewer arrive and the
// rest of buf keeps what it held.
void DosReadBlock(host::DosFiles& files, int handle, std::size_t count, std::uint8_t* buf);
// Writes count bytes; a failed write (a full disk) raises FileError instead of passing
// unnoticed, so a cut-short raster is never taken for a finished one.
void DosWriteBlock(host::DosFiles& files, int handle, std::size_t count, const std::uint8_t* buf);
// Closes an open handle; a handle that is not open is ignored, as the close result always was.
void DosClose(host::DosFiles& files, int handle);
// Copies count bytes (0 copies nothing) from src to dst.
void MoveBlock(const std::uint8_t* src, std::uint8_t* dst, std::size_t count);

}  // namespace steps
