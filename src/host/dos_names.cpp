#include "host/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/cp437.h"
#include "host/file_error.h"

namespace host {

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The on-disk spelling of a program-name `component` inside `dir`: its UTF-8 form when that
// exists, else the first entry whose program name equals it without regard to case. found =
// false when neither exists (the UTF-8 form is returned for a name to be made).
std::string MatchInDirectory(const std::string& dir, const std::string& component, bool& found) {
    const std::string hostForm = HostName(component);
    struct stat st {};
    if (::lstat(JoinPath(dir, hostForm).c_str(), &st) == 0) {
        found = true;
        return hostForm;
    }
    found = false;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return hostForm;
    std::string match;
    while (const dirent* entry = ::readdir(d)) {
        if (EqualNoCase(ProgramName(entry->d_name), component)) {
            match = entry->d_name;
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found ? match : hostForm;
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
    std::size_t i = 0;
    while (i < hostName.size()) {
        const Utf8Sequence seq = DecodeUtf8(hostName.substr(i));
        const int ch = seq.status == Utf8Sequence::Status::Ok
                           ? (seq.cp < 0x80 ? static_cast<int>(seq.cp) : UnicodeToCp437(seq.cp))
                           : -1;
        out += ch > 0 ? static_cast<char>(ch) : '?';
        i += seq.length;
    }
    return out;
}

std::string JoinPath(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string ResolveName(std::string_view name) {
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

    std::string path = absolute ? "/" : "";
    bool exists = true;  // every component so far is on disk, so the next one can be looked up
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string component = text.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;

        std::string chosen = component;
        if (exists && component != "." && component != "..") {
            chosen = MatchInDirectory(path.empty() ? "." : path, component, exists);
        }
        path = JoinPath(path, chosen);
    }
    if (trailingSlash && !path.empty() && path.back() != '/') path += '/';
    return path;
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
