/*
 * Gives the exporter its file access: reading or writing a whole file with a ToolError that names
 * the path on failure, splitting paths at '/' and '.', and finding a file by name without regard
 * to case. The path helpers work on text alone and never touch the disk. FindFile expects
 * `directory` in the form DirectoryOf returns it: empty, or ending in '/'.
 */
#include "file_access.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tool_error.h"

namespace tools {

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    struct stat info {};
    // A directory is rejected before fopen, so it gets its own message instead of a later open or
    // read failure.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        throw ToolError(path, "is a directory, not a file");
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw ToolError(path, std::string("cannot open: ") + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    // The file is read in 64 KiB pieces until fread returns 0, which happens at end of file and on
    // error alike.
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // ferror tells a read error apart from a normal end of file.
    if (std::ferror(file.get())) {
        throw ToolError(path, std::string("cannot read: ") + std::strerror(errno));
    }
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw ToolError(path, std::string("cannot create: ") + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is saved right after fwrite because fclose may change it. When the write itself
    // failed, that saved reason is the one reported; otherwise the fclose error is.
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
        throw ToolError(
            path, std::string("cannot write: ") + std::strerror(written ? errno : writeErrno));
    }
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Examples: "a/b/c.png" gives "a/b/", and "c.png" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path) {
    const std::string name = NameOf(path);
    // Only the name after the last '/' is searched for a dot, so "dir.x/PIC" gives "PIC",
    // "pic.tar.gz" gives "pic.tar" and ".plt" gives "".
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string UpperExtensionOf(const std::string& path) {
    const std::string name = NameOf(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : ToUpper(name.substr(dot + 1));
}

std::string ToUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

static bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> FindFile(const std::string& directory, const std::string& name) {
    const std::string exact = directory + name;
    // The exact spelling is tried first, so the directory is listed only when that fails.
    if (IsRegularFile(exact)) return exact;
    // The program writes its names in either case, so look for the other spellings too.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()),
                                            &closedir);
    if (!dir) return std::nullopt;
    const std::string wanted = ToUpper(name);
    while (const dirent* entry = readdir(dir.get())) {
        // The first entry that matches without regard to case, in the order readdir gives them,
        // wins. Directories with a matching name are skipped.
        if (ToUpper(entry->d_name) == wanted && IsRegularFile(directory + entry->d_name)) {
            return directory + entry->d_name;
        }
    }
    return std::nullopt;
}

}  // namespace tools
