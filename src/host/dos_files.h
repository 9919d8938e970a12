// DOS-style files on the host's file system: drive-free paths with '/' as separator, names
// resolved without regard to case one component at a time, small integer handles, DOS
// wildcard search, and failures raised as FileError with the program's error numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/read_ahead.h"
#include "host/write_behind.h"

namespace host {

// Error numbers the program's messages are chosen by.
namespace error {
inline constexpr int OutOfMemory = 7;
inline constexpr int DeviceFault = 25;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int DeviceIo = 57;
inline constexpr int DiskFull = 61;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMedia = 72;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
}  // namespace error

class FileError : public std::runtime_error {
  public:
    FileError(int number, std::string what)
        : std::runtime_error(std::move(what)), number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

// errno of a failed call on `path` to an error number (ENOENT splits into file and path).
int ErrorNumberFromErrno(int err, bool parentMissing = false);
// errno to the DOS error code that the handle-based create and open hand back.
int DosCodeFromErrno(int err, bool parentMissing = false);
// A DOS code of a failed create or open to the error number of the file-error trap
// (2 file not found, 3 path not found, 4 too many files, 5 access denied; any other is a
// path/file access error).
int ErrorNumberFromDosCode(int code);

enum class OpenMode { Read, ReadWrite };

// OpenForWrite: the open with write access of a file that exists (a read-only medium).
enum class FaultOp { Create, Open, Write, OpenForWrite };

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
    std::string CurrentPath() const;
    // The host path a program name stands for: each existing component matched without regard
    // to case; components that do not exist are kept as written (in UTF-8). '\' is a
    // character of a name like any other.
    // A leading drive ("C:") is a bad name (FileError 64).
    std::string Resolve(std::string_view name) const;
    // Open for reading succeeds (regular file, readable).
    bool FileExists(std::string_view name) const;

    // ---- Handles ----
    struct Status {
        int Handle = 0;  // 0: no handle
        int DosError = 0;
    };
    // Handle-based create (truncates; reuses a name that exists in another case; open for
    // reading and writing) and open. They report failure in the status instead of raising.
    Status Create(std::string_view name);
    Status Open(std::string_view name, OpenMode mode = OpenMode::ReadWrite);
    // The same, a failure raised as FileError with the number its DOS code stands for.
    int CreateOrRaise(std::string_view name);
    int OpenOrRaise(std::string_view name, OpenMode mode);
    // Ordinary open and create: failures raise FileError.
    int OpenRead(std::string_view name);
    int CreateFile(std::string_view name);
    void Seek(int handle, std::uint64_t position);
    std::uint64_t Tell(int handle);
    // Reads up to n bytes; fewer at the end of the file, the rest of buf unchanged.
    std::size_t Read(int handle, void* buf, std::size_t n);
    // Writes all n bytes or raises FileError (a full disk is error 61).
    void Write(int handle, const void* buf, std::size_t n);
    // Close raises FileError when the handle is not open or the system reports that data
    // written earlier did not reach the disk.
    void Close(int handle);
    void CloseAll();
    bool IsOpen(int handle) const { return handles_.count(handle) != 0; }
    int OpenHandleCount() const { return static_cast<int>(handles_.size()); }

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
    // Free bytes of the file system holding dir (raises FileError when dir is unusable).
    std::uint64_t FreeBytes(std::string_view dir) const;

    // ---- Fault injection (tests) ----
    // The nth next operation of that kind (1 = the very next) fails with errno err; nth < 1
    // withdraws a pending fault. Create covers every create (Create, CreateFile and the
    // whole-file writers), Open every open by name (Open, OpenRead and the whole-file
    // readers; not FileExists), Write every write (Write and the whole-file writers).
    void InjectFault(FaultOp op, int nth, int err);
    // The same, counting only operations on files of that name (the last component of the
    // name the program gave, without regard to case), so a test can fail the write of
    // "TEMP.PLT" wherever it falls in a run.
    // every: from the nth on, every such operation fails (a read-only medium, say).
    void InjectFault(FaultOp op, int nth, int err, std::string_view fileName, bool every = false);
    void SetFreeSpaceOverride(std::optional<std::uint64_t> bytes) { freeOverride_ = bytes; }

  private:
    struct HostEntry {
        std::string Shown;   // as the program shows it
        std::string OnDisk;  // as the host stores it
    };
    std::vector<HostEntry> FindOnHost(std::string_view dir, std::string_view mask) const;
    bool TakeFault(FaultOp op, std::string_view name, int& err);
    // Opens the resolved name with the given flags; returns the fd, or -1 with err set
    // (parentMissing tells a missing file from a missing directory on ENOENT).
    // A file opened for writing is no longer read ahead through other handles. id, when
    // given, receives which file it is.
    int OpenHost(std::string_view name, int flags, FaultOp op, int& err, bool& parentMissing,
                 FileId* id = nullptr);
    // The same, raising FileError on failure.
    int OpenHostOrRaise(std::string_view name, int flags, FaultOp op, FileId* id = nullptr);
    void WriteFd(int fd, const void* buf, std::size_t n, std::string_view what);
    // A handle opened for reading only is read ahead (see ReadAhead); one that created its
    // file writes behind (see WriteBehind).
    enum class HandleUse { Reading, Updating, Creating };
    int AddHandle(int fd, std::string_view name, FileId id, HandleUse use);
    void ForgetReadAhead(FileId id);
    // Writes what handles gathered: those writing to file id, or every one. A failure waits
    // for the writing handle's next write or its close.
    void FlushWritesTo(FileId id);
    void FlushAllWrites() const;
    int FdOf(int handle) const;

    std::map<int, int> handles_;                      // program handle -> host fd
    std::map<int, std::string> handleNames_;          // program handle -> name it was opened by
    std::map<int, FileId> handleFiles_;               // program handle -> the file it is open on
    std::map<int, ReadAhead> readAhead_;              // handles opened for reading only
    mutable std::map<int, WriteBehind> writeBehind_;  // handles that created their file
    struct Fault {
        int Countdown;
        int Err;
        std::string FileName;  // empty: any file
        bool Every = false;
    };
    std::map<FaultOp, Fault> faults_;
    std::optional<std::uint64_t> freeOverride_;
};

// DOS wildcard match of one file name against a mask (name and extension split at the last
// dot; '?' one character or nothing at the end, '*' the rest; case-insensitive).
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace host
