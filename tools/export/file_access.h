// Whole-file reading and case-blind name lookup, the way the program sees its files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The whole file; a missing or unreadable file is a ToolError naming it.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Creates or replaces `path` with `bytes`; a failure is a ToolError naming it.
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The directory part of a path, ending with '/' ("" for a bare name).
std::string DirectoryOf(const std::string& path);
// The name after the last '/'.
std::string NameOf(const std::string& path);
// The name without its extension (the part after the last dot of the name).
std::string StemOf(const std::string& path);
// The extension without the dot, in upper case ("" when there is none).
std::string UpperExtensionOf(const std::string& path);
std::string ToUpper(std::string text);

// An existing regular file `name` in `directory` ("" is the current directory), found
// without regard to case as DOS would; nothing when there is none.
std::optional<std::string> FindFile(const std::string& directory, const std::string& name);
bool IsDirectory(const std::string& path);

}  // namespace tools
