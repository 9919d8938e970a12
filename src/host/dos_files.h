// DOS-style files on the host's file system: drive-free paths with '/' as separator, names
// resolved without regard to case one component at a time, small integer handles, DOS
// wildcard search, and failures raised as FileError with the program's error numbers.
// The jobs behind it have files of their own: names (dos_names.h), error numbers and codes
// (file_error.h), open handles (open_files.h), directories and text files (dos_directory.h)
// and the faults tests plant (file_faults.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_names.h"
#include "host/file_error.h"
#include "host/file_faults.h"
#include "host/file_id.h"
#include "host/folder_locks.h"
#include "host/open_files.h"
#include "host/staged_file.h"

namespace host {

enum class OpenMode { Read, ReadWrite };

struct FoundFile {
    std::string Name;  // as stored on disk
};

class DosFiles {
  public:
    DosFiles();
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // ---- Names ----
    // Names: the program's names are code-page-437 text, the host's UTF-8; they are turned into
    // each other here. A host name with a character the code page has no glyph for is shown
    // with '?' there, and that shown name still finds it.
    // The working directory plus '/' ("/" at the root).
    std::string CurrentPath() const { return CurrentDirectoryName(); }
    // The host path a program name stands for (see ResolveName): a leading drive ("C:") is a
    // bad name (FileError 64).
    std::string Resolve(std::string_view name) const { return ResolveName(name); }
    // Open for reading succeeds (regular file, readable).
    bool FileExists(std::string_view name) const;
    // Something stands at the name, in any letter case: a file, a folder, a device or a
    // symbolic link (one that leads nowhere too). A bad name stands for nothing.
    bool NameTaken(std::string_view name) const;
    // The size of a regular file, what handles gathered for it included; none for a name that
    // is no regular file.
    std::optional<std::uint64_t> FileSize(std::string_view name);

    // ---- Opening ----
    // Three ways of opening, told apart by how they fail. Every create truncates, reuses a name
    // that exists in another case and opens for reading and writing.
    struct Status {
        int Handle = 0;  // 0: no handle
        int DosError = 0;
        int Errno = 0;  // the host's own reason, which the DOS code cannot tell
    };
    // As DOS's own calls: failure is a DOS code in the status (dos_code), nothing is raised.
    Status CreateWithDosCode(std::string_view name);
    Status OpenWithDosCode(std::string_view name, OpenMode mode = OpenMode::ReadWrite);
    // The same calls, a failure raised as FileError with the number its DOS code stands for
    // (ErrorNumberFromDosCode: any other reason than a missing file or path or too many files
    // is "access denied"), except that a full disk is a full disk.
    int CreateOrRaiseByDosCode(std::string_view name);
    int OpenOrRaiseByDosCode(std::string_view name, OpenMode mode);
    // Failure raised as FileError with the number the host's own reason stands for
    // (ErrorNumberFromErrno: a full disk, a bad name, a device error each their own).
    int CreateOrRaiseByErrno(std::string_view name);
    int OpenReadOrRaiseByErrno(std::string_view name);
    // A file that appears under its name only when whole (host/staged_file.h): written under a
    // hidden name beside it until PutInPlace gives it its name. Failures raise by errno. Close
    // (and CloseAll, and the end of DosFiles) removes it unnamed.
    int CreateStaged(std::string_view name, Placement placement);
    // Writes out and closes the staged file and gives it its name; a failure raises FileError
    // and leaves nothing (with NewOnly, a file already there is error 58).
    void PutInPlace(int handle);

    // ---- Handles ----
    void Seek(int handle, std::uint64_t position) { handles_.Seek(handle, position); }
    std::uint64_t Tell(int handle) { return handles_.Tell(handle); }
    // Reads up to n bytes; fewer at the end of the file, the rest of buf unchanged.
    std::size_t Read(int handle, void* buf, std::size_t n) { return handles_.Read(handle, buf, n); }
    // Writes all n bytes or raises FileError (a full disk is error 61).
    void Write(int handle, const void* buf, std::size_t n);
    // Close raises FileError when the handle is not open or the system reports that data
    // written earlier did not reach the disk.
    void Close(int handle) { handles_.Close(handle); }
    void CloseAll() { handles_.CloseAll(); }
    bool IsOpen(int handle) const { return handles_.Contains(handle); }
    int OpenHandleCount() const { return handles_.Count(); }

    // ---- Whole files ----
    // Text lines (CR LF or LF ended) of a small file.
    std::vector<std::string> ReadTextLines(std::string_view name);
    void WriteTextFile(std::string_view name, std::string_view text);

    // ---- Directory ----
    // Regular visible files of dir whose names match the DOS mask, sorted without regard to
    // case (then by their bytes on disk), as the program shows them.
    std::vector<FoundFile> Find(std::string_view dir, std::string_view mask) const;
    void Delete(std::string_view name);  // raises FileError when it cannot
    void DeleteMatching(std::string_view dir, std::string_view mask);
    // Free bytes of the file system holding dir (raises FileError when dir is unusable). What
    // handles gathered is written first: it takes room too.
    std::uint64_t FreeBytes(std::string_view dir);

    // ---- Folders shared with another HUEWARP ----
    // Locks dir against another process for as long as this DosFiles lasts or until
    // ReleaseFolders (host/folder_locks.h).
    FolderLock LockFolder(std::string_view dir);
    void ReleaseFolders() { locks_.ReleaseAll(); }

    // ---- Fault injection (tests) ----
    // The nth next operation of that kind (1 = the very next) fails with errno err (not 0);
    // nth < 1 withdraws a pending fault. Create covers every create (the three ways and the
    // whole-file writer), Open every open by name (the three ways and the whole-file reader;
    // not FileExists), Write every write (Write and the whole-file writer), PutInPlace the
    // naming of a staged file, Delete every file deleted (one by one when by mask).
    void InjectFault(FaultOp op, int nth, int err) { faults_.Inject(op, nth, err, {}, false); }
    // The same, counting only operations on files of that name (the last component of the
    // name the program gave, without regard to case), so a test can fail the write of
    // "TEMP.PLT" wherever it falls in a run.
    // every: from the nth on, every such operation fails (a read-only medium, say).
    void InjectFault(FaultOp op, int nth, int err, std::string_view fileName, bool every = false) {
        faults_.Inject(op, nth, err, fileName, every);
    }
    void SetFreeSpaceOverride(std::optional<std::uint64_t> bytes) { freeOverride_ = bytes; }

  private:
    // An open by name on the host: the descriptor, or -1 with the errno (and whether the
    // directory is missing, for ENOENT).
    struct HostOpen {
        int Fd = -1;
        int Err = 0;
        bool ParentMissing = false;
        FileId Id;
        std::uint64_t Size = 0;  // the file's size when opened (unset with Id)
    };
    // Opens the resolved name with the given flags, counted as an operation of kind op for the
    // planted faults. What handles gathered is written first; a file opened for writing is no
    // longer read ahead through other handles. Raises FileError only for a bad name. needsId:
    // false when no handle is made of it (Id may then stay unset for a file it made).
    HostOpen OpenHost(std::string_view name, int flags, FaultOp op, bool needsId = true);
    // The same, a failure raised by its errno.
    HostOpen OpenHostOrRaise(std::string_view name, int flags, FaultOp op, bool needsId = true);
    Status OpenForDosCode(std::string_view name, int flags, FaultOp op, HandleUse use);

    FolderLocks locks_;  // released after every file is closed
    OpenFiles handles_;
    FileFaults faults_;
    std::optional<std::uint64_t> freeOverride_;
};

}  // namespace host
