// Directories and small text files on host paths the file layer has resolved: the regular files
// that match a DOS mask, in the order the program lists them, and the lines of a DOS text file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct DirectoryEntry {
    std::string Shown;   // as the program shows it
    std::string OnDisk;  // as the host stores it
};

// Regular visible files of the directory at path ("" is the working directory) whose shown
// names match the DOS mask, sorted without regard to case (then by their bytes on disk). A
// directory that cannot be read holds nothing.
std::vector<DirectoryEntry> ListMatching(const std::string& path, std::string_view mask);

// The lines of a DOS text file: ended by CR LF or LF, the file ended by a Ctrl-Z.
std::vector<std::string> SplitTextLines(std::string text);

}  // namespace host
