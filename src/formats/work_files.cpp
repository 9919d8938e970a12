#include "formats/work_files.h"

#include <vector>

namespace formats::work_file {

void WriteDiskRecord(host::DosFiles& files, std::string_view workDisk) {
    files.WriteTextFile(DiskRecord, std::string(workDisk) + "\r\n");
}

std::optional<std::string> ReadDiskRecord(host::DosFiles& files) {
    if (!files.FileExists(DiskRecord)) return std::nullopt;
    // The whole line: a directory may hold commas and blanks of its own.
    const std::vector<std::string> lines = files.ReadTextLines(DiskRecord);
    if (lines.empty() || lines.front().empty()) return std::nullopt;
    std::string disk = lines.front();
    if (disk.back() == '\r') disk.pop_back();  // a last line without its LF
    if (disk.empty()) return std::nullopt;
    if (disk.back() != '/') disk += '/';
    return disk;
}

std::string RawOn(std::string_view workDisk) {
    return std::string(workDisk) + std::string(Raw);
}

}  // namespace formats::work_file
