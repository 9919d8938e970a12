// Which file a descriptor is open on. Handles opened by different names on the same file share
// it, so a write through one reaches the read-ahead and write-behind blocks of the others.
#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace host {

struct FileId {
    std::uint64_t Device = 0, Inode = 0;
    bool Regular = false;  // a regular file, not a device
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The file a stat describes.
inline FileId FileIdOf(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  S_ISREG(st.st_mode)};
}

}  // namespace host
