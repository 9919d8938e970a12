#include "host/dos_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/cp437.h"
#include "host/directory_names.h"
#include "host/file_error.h"

namespace host {

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The first character of a host name as the program shows it (ProgramName), taken off the name.
char TakeProgramChar(std::string_view& hostName) {
    const Utf8Sequence seq = DecodeUtf8(hostName);
    const int ch = seq.status == Utf8Sequence::Status::Ok
                       ? (seq.cp < 0x80 ? static_cast<int>(seq.cp) : UnicodeToCp437(seq.cp))
                       : -1;
    hostName.remove_prefix(seq.length);
    return ch > 0 ? static_cast<char>(ch) : '?';
}

// Whether the program shows a host name as programName, without regard to case; the same as
// EqualNoCase(ProgramName(hostName), programName) without making the name.
bool ShowsAsNoCase(std::string_view hostName, std::string_view programName) {
    for (const char wanted : programName) {
        if (hostName.empty() || Upper(TakeProgramChar(hostName)) != Upper(wanted)) return false;
    }
    return hostName.empty();
}

// The first entry of `dir` whose program name equals `component` without regard to case; found
// = false when there is none (the UTF-8 form is returned for a name to be made). dirStat: a
// stat of dir just taken, when there is one.
// absent, when given, is set when dir was read and holds no such entry.
std::string MatchInListing(const std::string& dir, const std::string& component, bool& found,
                           const struct stat* dirStat = nullptr, bool* absent = nullptr) {
    found = false;
    if (const std::vector<ListedName>* names = ListDirectory(dir, dirStat)) {
        for (const ListedName& entry : *names) {
            if (ShowsAsNoCase(entry.Name, component)) {
                found = true;
                return entry.Name;
            }
        }
        if (absent != nullptr) *absent = true;
    }
    return HostName(component);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The on-disk spelling of a program-name `component` inside `dir`: its UTF-8 form when that
// exists, else the first entry whose program name equals it without regard to case. found =
// false when neither exists (the UTF-8 form is returned for a name to be made).
std::string MatchInDirectory(const std::string& dir, const std::string& component, bool& found) {
    const std::string hostForm = HostName(component);
    if (Exists(JoinPath(dir, hostForm))) {
        found = true;
        return hostForm;
    }
    return MatchInListing(dir, component, found);
}

bool IsDot(std::string_view component) {
    return component == "." || component == "..";
}

// The components of a name, empty ones (from "//" or the ends) left out.
std::vector<std::string> Components(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Resolves one component at a time: each existing component matched without regard to case,
// the rest kept as written.
std::string ResolveEachComponent(const std::vector<std::string>& components, bool absolute) {
    std::string path = absolute ? "/" : "";
    bool exists = true;  // every component so far is on disk, so the next one can be looked up
    for (const std::string& component : components) {
        std::string chosen = component;
        if (exists && !IsDot(component)) {
            chosen = MatchInDirectory(path.empty() ? "." : path, component, exists);
        }
        path = JoinPath(path, chosen);
    }
    return path;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One part (name or extension) against its mask part.
bool MatchesPart(std::string_view text, std::string_view mask) {
    std::size_t t = 0;
    for (const char m : mask) {
        if (m == '*') return true;
        if (m == '?') {
            if (t < text.size()) ++t;  // at the end of the part '?' matches nothing
            continue;
        }
        if (t >= text.size() || Upper(text[t]) != Upper(m)) return false;
        ++t;
    }
    return t == text.size();
}

void SplitAtLastDot(std::string_view s, std::string_view& base, std::string_view& ext) {
    const auto dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        base = s;
        ext = {};
    } else {
        base = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

}  // namespace

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto ua = static_cast<unsigned char>(Upper(a[i]));
        const auto ub = static_cast<unsigned char>(Upper(b[i]));
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string HostName(std::string_view programName) {
    std::string out;
    for (const char c : programName) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            out += c;  // ASCII stays itself, '/' included
        } else {
            AppendUtf8(out, Cp437ToUnicode(byte));
        }
    }
    return out;
}

std::string ProgramName(std::string_view hostName) {
    std::string out;
    while (!hostName.empty()) out += TakeProgramChar(hostName);
    return out;
}

std::string JoinPath(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string ResolveName(std::string_view name, bool* absent) {
    NewNameOperation();
    if (absent != nullptr) *absent = false;
    std::string text(name);
    if (text.find('\0') != std::string::npos) {
        throw FileError(error::BadFileName, "name holds a NUL character");
    }
    // '\' stays: the host's names may hold it; typed text has it turned into '/' already.
    if (text.size() >= 2 && text[1] == ':') {
        throw FileError(error::BadFileName, "drive letters have no meaning here: " + text);
    }
    const bool absolute = !text.empty() && text.front() == '/';
    const bool trailingSlash = !text.empty() && text.back() == '/';
    const std::vector<std::string> components = Components(text);
    const auto withSlash = [&](std::string path) {
        if (trailingSlash && !path.empty() && path.back() != '/') path += '/';
        return path;
    };
    if (components.empty()) return withSlash(absolute ? "/" : "");

    // Most names are spelled as on disk, or name a new file in a directory that is: one lstat
    // of the whole name, or of its directory and a look through that, then tells what the
    // walk through every component would find. A name that exists spelled this way has
    // every component spelled as on disk, since each of them had to be found to reach it.
    std::string parent = absolute ? "/" : "";
    bool parentChecked = true;  // no component before the last that the walk would look up
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const std::string& component = components[i];
        parent = JoinPath(parent, IsDot(component) ? component : HostName(component));
        if (!IsDot(component)) parentChecked = false;
    }
    const std::string& last = components.back();
    const std::string direct = JoinPath(parent, IsDot(last) ? last : HostName(last));
    struct stat directStat {};
    if (::lstat(direct.c_str(), &directStat) == 0) return withSlash(direct);
    // Only a name that is simply not there can be found absent (not one too long, say).
    if (errno != ENOENT) absent = nullptr;
    struct stat parentStat {};
    const bool parentExists = parentChecked || ::lstat(parent.c_str(), &parentStat) == 0;
    if (!IsDot(last) && parentExists) {
        bool found = false;
        // The parent's lstat stands for the directory's own stat unless it is a link.
        const bool stands = !parentChecked && !S_ISLNK(parentStat.st_mode);
        return withSlash(JoinPath(parent, MatchInListing(parent.empty() ? "." : parent, last, found,
                                                         stands ? &parentStat : nullptr, absent)));
    }
    return withSlash(ResolveEachComponent(components, absolute));
}

std::string CurrentDirectoryName() {
    std::string buf(256, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) RaiseErrno(errno, "current directory", true);
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    if (buf.empty() || buf.back() != '/') buf += '/';
    return ProgramName(buf);
}

bool ParentIsDirectory(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return IsDirectory(".");
    return IsDirectory(slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask.empty()) return false;
    std::string_view base, ext, maskBase, maskExt;
    SplitAtLastDot(name, base, ext);
    SplitAtLastDot(mask, maskBase, maskExt);
    return MatchesPart(base, maskBase) && MatchesPart(ext, maskExt);
}

}  // namespace host
