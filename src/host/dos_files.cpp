// DOS-style files on POSIX: case-blind name resolution, program handles over host file
// descriptors, DOS wildcard search and errno mapped onto the program's error numbers.
#include "host/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <utility>

#include "host/cp437.h"

namespace host {

namespace {

constexpr int FirstHandle = 5;  // 0-4 belong to the standard devices under DOS

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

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

// A program name (code page 437) in the UTF-8 form this host's names take.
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

// A name found on this host's disk (UTF-8) as the program's code page shows it; a character
// without a glyph there, or a byte that is no UTF-8, shows as '?'.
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

bool ParentIsDirectory(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return IsDirectory(".");
    return IsDirectory(slash == 0 ? std::string("/") : path.substr(0, slash));
}

[[noreturn]] void Raise(int err, bool parentMissing, std::string_view what) {
    throw FileError(ErrorNumberFromErrno(err, parentMissing),
                    std::string(what) + ": " + std::strerror(err));
}

// Reads until n bytes arrived or the file ended; returns the count.
std::size_t ReadFd(int fd, void* buf, std::size_t n, std::string_view what) {
    auto* bytes = static_cast<unsigned char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, bytes + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            Raise(errno, false, what);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void CloseFd(int fd, std::string_view what) {
    // Delayed write failures (full disk, quota, I/O) show up here; EINTR still released fd.
    if (::close(fd) != 0 && errno != EINTR) Raise(errno, false, what);
}

// Closes a descriptor on every path out of a whole-file helper.
class FdGuard {
  public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor back for a close whose failure must be reported.
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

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

int ErrorNumberFromErrno(int err, bool parentMissing) {
    switch (err) {
        case ENOENT:
            return parentMissing ? error::PathNotFound : error::FileNotFound;
        case ENOTDIR:
            return error::PathNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return error::DiskFull;
        case EACCES:
        case EPERM:
        case ELOOP:  // a symbolic link where a file is written
        case EROFS:
        case ETXTBSY:
            return error::PermissionDenied;
        case EIO:
            return error::DeviceIo;
#ifdef ENOMEDIUM
        case ENOMEDIUM:
            return error::DiskNotReady;
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE:
            return error::DiskMedia;
#endif
        case ENAMETOOLONG:
        case EINVAL:
            return error::BadFileName;
        case EBADF:
            return error::BadFileNameOrNumber;
        case EISDIR:
            return error::PathFileAccess;
        case ENOMEM:
            return error::OutOfMemory;
        case EMFILE:
        case ENFILE:
            return error::TooManyFiles;
        default:
            return error::PathFileAccess;
    }
}

int ErrorNumberFromDosCode(int code) {
    switch (code) {
        case 2:
            return error::FileNotFound;
        case 3:
            return error::PathNotFound;
        case 4:
            return error::TooManyFiles;
        case 5:
            return error::PermissionDenied;
        default:
            return error::PathFileAccess;
    }
}

int DosCodeFromErrno(int err, bool parentMissing) {
    switch (err) {
        case ENOENT:
            return parentMissing ? 3 : 2;
        case ENOTDIR:
            return 3;  // a path component is a file: DOS calls that path not found
        case EMFILE:
        case ENFILE:
            return 4;
        default:
            return 5;
    }
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask.empty()) return false;
    std::string_view base, ext, maskBase, maskExt;
    SplitAtLastDot(name, base, ext);
    SplitAtLastDot(mask, maskBase, maskExt);
    return MatchesPart(base, maskBase) && MatchesPart(ext, maskExt);
}

DosFiles::DosFiles() {
    // A file-size limit fails the write with EFBIG (a full disk to the program) instead of
    // ending the process with half a file written.
    static const bool ignored = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

DosFiles::~DosFiles() {
    CloseAll();
}

// ---- Names ----

std::string DosFiles::CurrentPath() const {
    std::string buf(256, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) Raise(errno, true, "current directory");
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    if (buf.empty() || buf.back() != '/') buf += '/';
    return ProgramName(buf);
}

std::string DosFiles::Resolve(std::string_view name) const {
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

bool DosFiles::FileExists(std::string_view name) const {
    std::string path;
    try {
        path = Resolve(name);
    } catch (const FileError&) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

// ---- Handles ----

bool DosFiles::TakeFault(FaultOp op, std::string_view name, int& err) {
    const auto it = faults_.find(op);
    if (it == faults_.end()) return false;
    if (!it->second.FileName.empty()) {
        const auto slash = name.find_last_of("/\\");
        if (!EqualNoCase(slash == std::string_view::npos ? name : name.substr(slash + 1),
                         it->second.FileName))
            return false;
    }
    if (--it->second.Countdown > 0) return false;
    err = it->second.Err;
    if (!it->second.Every) faults_.erase(it);
    return true;
}

void DosFiles::InjectFault(FaultOp op, int nth, int err) {
    InjectFault(op, nth, err, {});
}

void DosFiles::InjectFault(FaultOp op, int nth, int err, std::string_view fileName, bool every) {
    if (nth < 1) {
        faults_.erase(op);
        return;
    }
    faults_[op] = Fault{nth, err, std::string(fileName), every};
}

int DosFiles::OpenHost(std::string_view name, int flags, FaultOp op, int& err, bool& parentMissing,
                       FileId* id) {
    parentMissing = false;
    // A file opened by name (to read, or created again) holds what was written to it.
    FlushAllWrites();
    const std::string path = Resolve(name);
    if (TakeFault(op, name, err)) return -1;

    // Nothing is written through a symbolic link: one planted at a work-file name must not
    // let the program overwrite its target.
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0) flags |= O_NOFOLLOW;
    if ((flags & O_ACCMODE) != O_RDONLY && (flags & O_CREAT) == 0 &&
        TakeFault(FaultOp::OpenForWrite, name, err))
        return -1;
    // O_NONBLOCK keeps a FIFO from hanging the open; only files and devices are accepted.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        err = errno;
        if (err == ENOENT) parentMissing = !ParentIsDirectory(path);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    const FileId opened{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino), S_ISREG(st.st_mode)};
    if ((flags & O_ACCMODE) != O_RDONLY) ForgetReadAhead(opened);
    if (id != nullptr) *id = opened;
    return fd;
}

int DosFiles::OpenHostOrRaise(std::string_view name, int flags, FaultOp op, FileId* id) {
    int err = 0;
    bool parentMissing = false;
    const int fd = OpenHost(name, flags, op, err, parentMissing, id);
    if (fd < 0) Raise(err, parentMissing, name);
    return fd;
}

int DosFiles::AddHandle(int fd, std::string_view name, FileId id, HandleUse use) {
    int handle = FirstHandle;
    for (const auto& [used, ignored] : handles_) {  // lowest free handle, as DOS hands them out
        if (used != handle) break;
        ++handle;
    }
    handles_[handle] = fd;
    handleNames_[handle] = std::string(name);
    handleFiles_[handle] = id;
    if (id.Regular && use == HandleUse::Reading) readAhead_.emplace(handle, ReadAhead(id));
    if (id.Regular && use == HandleUse::Creating) writeBehind_.emplace(handle, WriteBehind(id));
    return handle;
}

void DosFiles::FlushWritesTo(FileId id) {
    for (auto& [handle, behind] : writeBehind_) {
        if (behind.Id() == id) behind.Flush(handles_.at(handle));
    }
}

void DosFiles::FlushAllWrites() const {
    for (auto& [handle, behind] : writeBehind_) behind.Flush(handles_.at(handle));
}

void DosFiles::ForgetReadAhead(FileId id) {
    for (auto& [handle, ahead] : readAhead_) {
        if (ahead.Id() == id) ahead.Forget();
    }
}

int DosFiles::FdOf(int handle) const {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
        throw FileError(error::BadFileNameOrNumber,
                        "file handle " + std::to_string(handle) + " is not open");
    }
    return it->second;
}

DosFiles::Status DosFiles::Create(std::string_view name) {
    int err = 0;
    bool parentMissing = false;
    int fd = -1;
    FileId id;
    try {
        fd = OpenHost(name, O_RDWR | O_CREAT | O_TRUNC, FaultOp::Create, err, parentMissing, &id);
    } catch (const FileError&) {
        return Status{0, 3};  // a name the host cannot stand for: path not found
    }
    if (fd < 0) return Status{0, DosCodeFromErrno(err, parentMissing)};
    return Status{AddHandle(fd, name, id, HandleUse::Creating), 0};
}

DosFiles::Status DosFiles::Open(std::string_view name, OpenMode mode) {
    const bool write = mode == OpenMode::ReadWrite;
    int err = 0;
    bool parentMissing = false;
    int fd = -1;
    FileId id;
    try {
        fd = OpenHost(name, write ? O_RDWR : O_RDONLY, FaultOp::Open, err, parentMissing, &id);
    } catch (const FileError&) {
        return Status{0, 3};
    }
    if (fd < 0) return Status{0, DosCodeFromErrno(err, parentMissing)};
    return Status{AddHandle(fd, name, id, write ? HandleUse::Updating : HandleUse::Reading), 0};
}

namespace {

int HandleOrRaise(const DosFiles::Status& status, std::string_view name) {
    if (status.Handle != 0) return status.Handle;
    throw FileError(ErrorNumberFromDosCode(status.DosError), "cannot open " + std::string(name));
}

}  // namespace

int DosFiles::CreateOrRaise(std::string_view name) {
    return HandleOrRaise(Create(name), name);
}

int DosFiles::OpenOrRaise(std::string_view name, OpenMode mode) {
    return HandleOrRaise(Open(name, mode), name);
}

int DosFiles::OpenRead(std::string_view name) {
    FileId id;
    const int fd = OpenHostOrRaise(name, O_RDONLY, FaultOp::Open, &id);
    return AddHandle(fd, name, id, HandleUse::Reading);
}

int DosFiles::CreateFile(std::string_view name) {
    FileId id;
    const int fd = OpenHostOrRaise(name, O_RDWR | O_CREAT | O_TRUNC, FaultOp::Create, &id);
    return AddHandle(fd, name, id, HandleUse::Creating);
}

void DosFiles::Seek(int handle, std::uint64_t position) {
    const int fd = FdOf(handle);
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        Raise(EINVAL, false, "seek");
    }
    if (const auto ahead = readAhead_.find(handle); ahead != readAhead_.end()) {
        ahead->second.Seek(position);
        return;
    }
    if (const auto behind = writeBehind_.find(handle); behind != writeBehind_.end()) {
        behind->second.Seek(position);
        return;
    }
    if (::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) Raise(errno, false, "seek");
}

std::uint64_t DosFiles::Tell(int handle) {
    const int fd = FdOf(handle);
    if (const auto ahead = readAhead_.find(handle); ahead != readAhead_.end()) {
        return ahead->second.Position();
    }
    if (const auto behind = writeBehind_.find(handle); behind != writeBehind_.end()) {
        return behind->second.Position();
    }
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) Raise(errno, false, "tell");
    return static_cast<std::uint64_t>(at);
}

std::size_t DosFiles::Read(int handle, void* buf, std::size_t n) {
    const int fd = FdOf(handle);
    if (!writeBehind_.empty()) FlushWritesTo(handleFiles_[handle]);
    if (const auto behind = writeBehind_.find(handle); behind != writeBehind_.end()) {
        // Reading back through the handle that writes: from its position, past what it wrote.
        if (const int err = behind->second.TakeError(); err != 0) Raise(err, false, "read");
        const std::uint64_t at = behind->second.Position();
        const long long got = ReadAt(fd, buf, n, at);
        if (got < 0) Raise(errno, false, "read");
        behind->second.Seek(at + static_cast<std::uint64_t>(got));
        return static_cast<std::size_t>(got);
    }
    if (const auto ahead = readAhead_.find(handle); ahead != readAhead_.end()) {
        const long long got = ahead->second.Read(fd, buf, n);
        if (got < 0) Raise(errno, false, "read");
        return static_cast<std::size_t>(got);
    }
    return ReadFd(fd, buf, n, "read");
}

void DosFiles::WriteFd(int fd, const void* buf, std::size_t n, std::string_view what) {
    int err = 0;
    if (TakeFault(FaultOp::Write, what, err)) Raise(err, false, what);
    const auto* bytes = static_cast<const unsigned char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd, bytes + done, n - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            Raise(errno, false, what);
        }
        if (put == 0) Raise(ENOSPC, false, what);
        done += static_cast<std::size_t>(put);
    }
}

void DosFiles::Write(int handle, const void* buf, std::size_t n) {
    const int fd = FdOf(handle);
    if (!readAhead_.empty()) ForgetReadAhead(handleFiles_[handle]);
    const auto behind = writeBehind_.find(handle);
    if (behind == writeBehind_.end()) {
        WriteFd(fd, buf, n, handleNames_[handle]);
        return;
    }
    int err = 0;
    if (TakeFault(FaultOp::Write, handleNames_[handle], err)) {
        // What was written before the failing write stays, as it would unbuffered.
        behind->second.Flush(fd);
        behind->second.TakeError();
        Raise(err, false, handleNames_[handle]);
    }
    if (const int failed = behind->second.Write(fd, buf, n); failed != 0) {
        Raise(failed, false, handleNames_[handle]);
    }
}

void DosFiles::Close(int handle) {
    const int fd = FdOf(handle);
    int failed = 0;
    if (const auto behind = writeBehind_.find(handle); behind != writeBehind_.end()) {
        failed = behind->second.TakeError();
        if (failed == 0) failed = behind->second.Flush(fd);
        writeBehind_.erase(behind);
    }
    const std::string name = handleNames_[handle];
    handles_.erase(handle);
    handleNames_.erase(handle);
    handleFiles_.erase(handle);
    readAhead_.erase(handle);
    if (failed != 0) {
        ::close(fd);
        Raise(failed, false, name);
    }
    CloseFd(fd, "close");
}

void DosFiles::CloseAll() {
    FlushAllWrites();
    writeBehind_.clear();
    for (const auto& [handle, fd] : handles_) ::close(fd);
    handles_.clear();
    handleNames_.clear();
    handleFiles_.clear();
    readAhead_.clear();
}

// ---- Whole files ----

std::vector<std::string> DosFiles::ReadTextLines(std::string_view name) {
    FdGuard fd(OpenHostOrRaise(name, O_RDONLY, FaultOp::Open));
    std::string text;
    std::array<char, 4096> chunk{};
    while (const std::size_t got = ReadFd(fd.Get(), chunk.data(), chunk.size(), name)) {
        text.append(chunk.data(), got);
        if (got < chunk.size()) break;
    }
    // A Ctrl-Z marks the end of a DOS text file.
    if (const auto eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated) end = text.size();
        std::string line = text.substr(start, end - start);
        if (terminated && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void DosFiles::WriteTextFile(std::string_view name, std::string_view text) {
    FdGuard fd(OpenHostOrRaise(name, O_WRONLY | O_CREAT | O_TRUNC, FaultOp::Create));
    WriteFd(fd.Get(), text.data(), text.size(), name);
    CloseFd(fd.Release(), name);
}

// ---- Directory ----

std::vector<FoundFile> DosFiles::Find(std::string_view dir, std::string_view mask) const {
    std::vector<FoundFile> found;
    for (HostEntry& entry : FindOnHost(dir, mask))
        found.push_back(FoundFile{std::move(entry.Shown)});
    return found;
}

std::vector<DosFiles::HostEntry> DosFiles::FindOnHost(std::string_view dir,
                                                      std::string_view mask) const {
    std::vector<HostEntry> found;
    std::string path;
    try {
        path = Resolve(dir);
    } catch (const FileError&) {
        return found;  // a search of a bad path finds nothing
    }
    if (path.empty()) path = ".";
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return found;
    const int dfd = ::dirfd(d);
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view entryName = entry->d_name;
        if (entryName.empty() || entryName.front() == '.') continue;  // hidden on this host
        std::string shown = ProgramName(entryName);
        if (!MatchesMask(shown, mask)) continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            regular = ::fstatat(dfd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) found.push_back(HostEntry{std::move(shown), std::string(entryName)});
    }
    ::closedir(d);
    // A stable order whatever the file system returns: the pages of the picker count on it.
    std::sort(found.begin(), found.end(), [](const HostEntry& a, const HostEntry& b) {
        const std::string ua = UpperAscii(a.Shown), ub = UpperAscii(b.Shown);
        return ua != ub ? ua < ub : a.OnDisk < b.OnDisk;
    });
    return found;
}

void DosFiles::Delete(std::string_view name) {
    FlushAllWrites();
    const std::string path = Resolve(name);
    if (::unlink(path.c_str()) != 0) {
        const int err = errno;
        Raise(err, err == ENOENT && !ParentIsDirectory(path), name);
    }
}

void DosFiles::DeleteMatching(std::string_view dir, std::string_view mask) {
    // Every file that can go goes; the first failure is reported afterwards so that a locked
    // file is not passed over in silence. A file that vanished meanwhile is no failure.
    std::optional<FileError> first;
    FlushAllWrites();
    const std::string base = Resolve(dir);
    for (const HostEntry& file : FindOnHost(dir, mask)) {
        const std::string path = JoinPath(base.empty() ? "." : base, file.OnDisk);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && !first) {
            const int err = errno;
            first.emplace(ErrorNumberFromErrno(err), path + ": " + std::strerror(err));
        }
    }
    if (first) throw *first;
}

std::uint64_t DosFiles::FreeBytes(std::string_view dir) const {
    FlushAllWrites();  // what waits to be written takes room too
    std::string path = Resolve(dir);
    if (path.empty()) path = ".";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Raise(errno, true, dir);
    if (!S_ISDIR(st.st_mode)) Raise(ENOTDIR, true, dir);
    if (freeOverride_) return *freeOverride_;
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) Raise(errno, true, dir);
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace host
