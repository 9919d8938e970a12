// The work files an import leaves for a later run: their names, and the TEMP.DRV record of the
// work-disk directory that holds TEMP.RAW. The import, the reuse (key T) and the quit all read
// and write them through here, so that they agree on every name and path.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/dos_files.h"

namespace formats::work_file {

inline constexpr std::string_view Raw = "TEMP.RAW";  // on the work disk; the others here
inline constexpr std::string_view Palette = "TEMP.PLT";
inline constexpr std::string_view Offsets = "TEMP.X&Y";
inline constexpr std::string_view ImageSize = "TEMP.IMG";
inline constexpr std::string_view DiskRecord = "TEMP.DRV";
// Made by the quit before it deletes, so that there is always something to delete.
inline constexpr std::string_view QuitMarker = "temp.xxx";

// TEMP.DRV: the work-disk directory as its whole first line, ended by CR LF.
void WriteDiskRecord(host::DosFiles& files, std::string_view workDisk);
// The directory TEMP.DRV holds, read back exactly as written (its whole first line without the
// line end), with '/' added when it does not end with one. nullopt when TEMP.DRV is absent or
// its first line is empty. Other failures to read it raise FileError.
std::optional<std::string> ReadDiskRecord(host::DosFiles& files);

// TEMP.RAW on a work-disk directory (one ending with '/').
std::string RawOn(std::string_view workDisk);

}  // namespace formats::work_file
