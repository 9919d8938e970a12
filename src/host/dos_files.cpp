// DOS-style files on POSIX: opening by name in its three ways, and the whole-file and
// directory calls; names, errors and handles are in files of their own.
#include "host/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "host/directory_names.h"
#include "host/disk_changes.h"
#include "host/dos_directory.h"
#include "host/fd_io.h"

namespace host {

DosFiles::DosFiles() {
    // A file-size limit fails the write with EFBIG (a full disk to the program) instead of
    // ending the process with half a file written.
    static const bool ignored = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

DosFiles::~DosFiles() = default;  // the open files close their handles

namespace {

// The host path of a name that may stand for something: none for a bad name, or for one its
// directory was just found not to hold.
std::optional<std::string> PathIfPresent(std::string_view name) {
    try {
        bool absent = false;
        std::string path = ResolveName(name, &absent);
        if (!absent) return path;
    } catch (const FileError&) {
    }
    return std::nullopt;
}

}  // namespace

bool DosFiles::FileExists(std::string_view name) const {
    const std::optional<std::string> path = PathIfPresent(name);
    if (!path) return false;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

bool DosFiles::NameTaken(std::string_view name) const {
    const std::optional<std::string> path = PathIfPresent(name);
    struct stat st {};
    return path && ::lstat(path->c_str(), &st) == 0;
}

std::optional<std::uint64_t> DosFiles::FileSize(std::string_view name) {
    handles_.FlushAll();  // gathered bytes are part of the file
    const std::optional<std::string> path = PathIfPresent(name);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// ---- Opening ----

DosFiles::HostOpen DosFiles::OpenHost(std::string_view name, int flags, FaultOp op, bool needsId) {
    HostOpen result;
    // A file opened by name (to read, or created again) holds what was written to it.
    handles_.FlushAll();
    bool absent = false;
    const std::string path = ResolveName(name, &absent);
    if ((result.Err = faults_.Take(op, name)) != 0) return result;

    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    // Nothing is written through a symbolic link: one planted at a work-file name must not
    // let the program overwrite its target.
    if (writes || (flags & (O_CREAT | O_TRUNC)) != 0) flags |= O_NOFOLLOW;
    if (writes && (flags & O_CREAT) == 0 &&
        (result.Err = faults_.Take(FaultOp::OpenForWrite, name)) != 0)
        return result;
    if ((flags & (O_CREAT | O_TRUNC)) != 0) BeforeDiskChange();
    const bool creates = (flags & O_CREAT) != 0;
    // Its directory was just read and holds the name in no case: opening it could only fail.
    if (absent && !creates) {
        result.Err = ENOENT;
        return result;
    }
    if (creates) BeforeNameChange(path);
    // A name its directory was just found not to hold is made exclusively: a file made so is a
    // new regular file, and unless a handle needs its identity it is not looked at again. One
    // that another process made meanwhile is opened as any other.
    const bool fresh = creates && absent;
    int fd = ::open(path.c_str(), flags | (fresh ? O_EXCL : 0) | O_CLOEXEC | O_NONBLOCK, 0666);
    const bool made = fresh && fd >= 0;
    if (fresh && fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    const int openErr = errno;
    if (creates) AfterNameChange(path, fd >= 0 ? NameChange::Added : NameChange::Unknown);
    if (fd < 0) {
        result.Err = openErr;
        if (result.Err == ENOENT) result.ParentMissing = !ParentIsDirectory(path);
        return result;
    }
    if (made && !needsId) {
        result.Fd = fd;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.Err = errno;
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        result.Err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        return result;
    }
    // A regular file ignores O_NONBLOCK; a device gets its blocking reads and writes back.
    if (!S_ISREG(st.st_mode)) {
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    result.Fd = fd;
    result.Id = FileIdOf(st);
    result.Size = static_cast<std::uint64_t>(st.st_size);
    if (writes) handles_.ForgetReadAhead(result.Id);
    return result;
}

DosFiles::HostOpen DosFiles::OpenHostOrRaise(std::string_view name, int flags, FaultOp op,
                                             bool needsId) {
    const HostOpen opened = OpenHost(name, flags, op, needsId);
    if (opened.Fd < 0) RaiseErrno(opened.Err, name, opened.ParentMissing);
    return opened;
}

DosFiles::Status DosFiles::OpenForDosCode(std::string_view name, int flags, FaultOp op,
                                          HandleUse use) {
    HostOpen opened;
    try {
        opened = OpenHost(name, flags, op);
    } catch (const FileError&) {
        return Status{0, dos_code::PathNotFound};  // a name the host cannot stand for
    }
    if (opened.Fd < 0)
        return Status{0, DosCodeFromErrno(opened.Err, opened.ParentMissing), opened.Err};
    return Status{handles_.Add(opened.Fd, name, opened.Id, use, opened.Size), 0, 0};
}

DosFiles::Status DosFiles::CreateWithDosCode(std::string_view name) {
    return OpenForDosCode(name, O_RDWR | O_CREAT | O_TRUNC, FaultOp::Create, HandleUse::Creating);
}

DosFiles::Status DosFiles::OpenWithDosCode(std::string_view name, OpenMode mode) {
    const bool write = mode == OpenMode::ReadWrite;
    return OpenForDosCode(name, write ? O_RDWR : O_RDONLY, FaultOp::Open,
                          write ? HandleUse::Updating : HandleUse::Reading);
}

namespace {

int HandleOrRaise(const DosFiles::Status& status, std::string_view name) {
    if (status.Handle != 0) return status.Handle;
    // A DOS code has no word for a full disk; the message must not call it a locked file.
    const int number = IsDiskFull(status.Errno) ? ErrorNumberFromErrno(status.Errno)
                                                : ErrorNumberFromDosCode(status.DosError);
    std::string what = "cannot open " + std::string(name);
    if (status.Errno != 0) what += std::string(": ") + std::strerror(status.Errno);
    throw FileError(number, what);
}

}  // namespace

int DosFiles::CreateOrRaiseByDosCode(std::string_view name) {
    return HandleOrRaise(CreateWithDosCode(name), name);
}

int DosFiles::OpenOrRaiseByDosCode(std::string_view name, OpenMode mode) {
    return HandleOrRaise(OpenWithDosCode(name, mode), name);
}

int DosFiles::CreateOrRaiseByErrno(std::string_view name) {
    const HostOpen opened = OpenHostOrRaise(name, O_RDWR | O_CREAT | O_TRUNC, FaultOp::Create);
    return handles_.Add(opened.Fd, name, opened.Id, HandleUse::Creating);
}

int DosFiles::OpenReadOrRaiseByErrno(std::string_view name) {
    const HostOpen opened = OpenHostOrRaise(name, O_RDONLY, FaultOp::Open);
    return handles_.Add(opened.Fd, name, opened.Id, HandleUse::Reading, opened.Size);
}

int DosFiles::CreateStaged(std::string_view name, Placement placement) {
    handles_.FlushAll();
    bool absent = false;
    Staging staging{{}, ResolveName(name, &absent), placement};
    if (const int err = faults_.Take(FaultOp::Create, name); err != 0) RaiseErrno(err, name);
    // A folder in the way would only show when the finished file is named.
    struct stat existing {};
    if (placement == Placement::Replace && !absent &&
        ::lstat(staging.Final.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        RaiseErrno(EISDIR, name);
    const int fd = CreateHidden(staging.Final, staging.Hidden);
    // A new name that cannot be made: its folder is missing or is no folder.
    if (fd < 0) RaiseErrno(errno, name, errno == ENOENT);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        RemoveHidden(staging.Hidden);
        RaiseErrno(err, name);
    }
    return handles_.AddStaged(fd, name, FileIdOf(st), std::move(staging));
}

void DosFiles::PutInPlace(int handle) {
    handles_.FlushAll();  // a file named now must hold what was written to the others
    handles_.PutInPlace(handle, faults_.Take(FaultOp::PutInPlace, handles_.NameOf(handle)));
}

// ---- Handles ----

void DosFiles::Write(int handle, const void* buf, std::size_t n) {
    handles_.Write(handle, buf, n, faults_.Take(FaultOp::Write, handles_.NameOf(handle)));
}

// ---- Whole files ----

std::vector<std::string> DosFiles::ReadTextLines(std::string_view name) {
    const FdGuard fd(OpenHostOrRaise(name, O_RDONLY, FaultOp::Open).Fd);
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        const long long got = ReadFully(fd.Get(), chunk.data(), chunk.size());
        if (got < 0) RaiseErrno(errno, name);
        text.append(chunk.data(), static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < chunk.size()) break;
    }
    return SplitTextLines(std::move(text));
}

void DosFiles::WriteTextFile(std::string_view name, std::string_view text) {
    FdGuard fd(OpenHostOrRaise(name, O_WRONLY | O_CREAT | O_TRUNC, FaultOp::Create, false).Fd);
    int err = faults_.Take(FaultOp::Write, name);
    if (err == 0) err = WriteFully(fd.Get(), text.data(), text.size());
    if (err != 0) RaiseErrno(err, name);
    // Delayed write failures show up at the close; after EINTR the descriptor is released.
    if (::close(fd.Release()) != 0 && errno != EINTR) RaiseErrno(errno, name);
}

// ---- Directory ----

std::vector<FoundFile> DosFiles::Find(std::string_view dir, std::string_view mask) const {
    std::vector<FoundFile> found;
    std::string path;
    try {
        path = ResolveName(dir);
    } catch (const FileError&) {
        return found;  // a search of a bad path finds nothing
    }
    for (DirectoryEntry& entry : ListMatching(path, mask))
        found.push_back(FoundFile{std::move(entry.Shown)});
    return found;
}

namespace {

// Removes the file at path, the change counted and its directory's kept listing told: 0 or the
// errno.
int Unlink(const std::string& path) {
    BeforeDiskChange();
    BeforeNameChange(path);
    const int err = ::unlink(path.c_str()) == 0 ? 0 : errno;
    AfterNameChange(path, err == 0 ? NameChange::Removed : NameChange::Unknown);
    return err;
}

}  // namespace

void DosFiles::Delete(std::string_view name) {
    handles_.FlushAll();
    const std::string path = ResolveName(name);
    if (const int err = faults_.Take(FaultOp::Delete, name); err != 0) RaiseErrno(err, name);
    const int err = Unlink(path);
    if (err != 0) {
        RaiseErrno(err, name, err == ENOENT && !ParentIsDirectory(path));
    }
}

void DosFiles::DeleteMatching(std::string_view dir, std::string_view mask) {
    // Every file that can go goes; the first failure is reported afterwards so that a locked
    // file is not passed over in silence. A file that vanished meanwhile is no failure.
    std::optional<FileError> first;
    handles_.FlushAll();
    const std::string base = ResolveName(dir);
    for (const DirectoryEntry& file : ListMatching(base, mask)) {
        const std::string path = JoinPath(base.empty() ? "." : base, file.OnDisk);
        int err = faults_.Take(FaultOp::Delete, file.Shown);
        if (err == 0) {
            err = Unlink(path);
            if (err == ENOENT) err = 0;
        }
        if (err != 0 && !first)
            first.emplace(ErrorNumberFromErrno(err), path + ": " + std::strerror(err));
    }
    if (first) throw *first;
}

std::uint64_t DosFiles::FreeBytes(std::string_view dir) {
    handles_.FlushAll();  // what waits to be written takes room too
    std::string path = ResolveName(dir);
    if (path.empty()) path = ".";
    // A name ending in '/' names a directory or fails: the measurement itself tells.
    if (freeOverride_ || path.back() != '/') {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) RaiseErrno(errno, dir, true);
        if (!S_ISDIR(st.st_mode)) RaiseErrno(ENOTDIR, dir, true);
    }
    if (freeOverride_) return *freeOverride_;
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) RaiseErrno(errno, dir, true);
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

FolderLock DosFiles::LockFolder(std::string_view dir) {
    std::string path;
    try {
        path = ResolveName(dir);
    } catch (const FileError&) {
        return FolderLock::Missing;  // a name this host cannot stand for holds nothing
    }
    return locks_.Lock(path);
}

}  // namespace host
