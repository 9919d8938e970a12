/*
 * Lists the regular, visible files of a directory whose shown names match a DOS mask, working from
 * ListDirectory's possibly kept listing, and splits DOS text into lines. The listing's type
 * settles a regular file directly; unknown types and symbolic links are settled by stat, so a link
 * to a regular file counts.
 */
#include "host/dos_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "host/directory_names.h"
#include "host/dos_names.h"

namespace host {

std::vector<DirectoryEntry> ListMatching(const std::string& path, std::string_view mask) {
    std::vector<DirectoryEntry> found;
    const std::string dir = path.empty() ? std::string(".") : path;
    const std::vector<ListedName>* names = ListDirectory(dir);
    if (names == nullptr) return found;
    for (const ListedName& entry : *names) {
        const std::string_view entryName = entry.Name;
        if (entryName.empty() || entryName.front() == '.') continue;  // hidden on this host
        std::string shown = ProgramName(entryName);
        if (!MatchesMask(shown, mask)) continue;
        bool regular = entry.Type == DT_REG;
        if (entry.Type == DT_UNKNOWN || entry.Type == DT_LNK) {
            struct stat st {};
            regular = ::stat(JoinPath(dir, entryName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) found.push_back(DirectoryEntry{std::move(shown), std::string(entryName)});
    }
    // A stable order whatever the file system returns: the pages of the picker count on it.
    std::sort(found.begin(), found.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        const int order = CompareNoCase(a.Shown, b.Shown);
        // Names shown alike but for case fall back to their bytes on disk, so they come in one
        // order every time.
        return order != 0 ? order < 0 : a.OnDisk < b.OnDisk;
    });
    return found;
}

std::vector<std::string> SplitTextLines(std::string text) {
    // A Ctrl-Z marks the end of a DOS text file.
    if (const auto eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only a CR just before an LF is dropped: an unterminated last line keeps its CR, and text
        // ending in LF gives no empty last line ("a\n" is one line).
        if (terminated && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace host
