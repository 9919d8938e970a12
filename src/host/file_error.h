// The program's file errors: the error numbers its messages are chosen by, the DOS codes the
// handle-level create and open hand back, FileError, and how the host's errno becomes each.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// Error numbers the program's messages are chosen by.
namespace error {
inline constexpr int OutOfMemory = 7;
inline constexpr int DeviceFault = 25;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int DeviceIo = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;  // a file ends before what it must hold
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMedia = 72;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
}  // namespace error

// The codes a DOS create or open reports failure with.
namespace dos_code {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
}  // namespace dos_code

class FileError : public std::runtime_error {
  public:
    FileError(int number, std::string what)
        : std::runtime_error(std::move(what)), number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

// errno of a failed call on a path to an error number (ENOENT splits into file and path).
int ErrorNumberFromErrno(int err, bool parentMissing = false);
// The reasons that are a full disk: no room, no quota, a file-size limit.
bool IsDiskFull(int err);
// errno to the DOS code a create or open hands back.
int DosCodeFromErrno(int err, bool parentMissing = false);
// A DOS code of a failed create or open to the error number of the file-error trap
// (file not found, path not found, too many files, access denied; any other is a path/file
// access error).
int ErrorNumberFromDosCode(int code);

// Raises the FileError errno err of a call on `what` stands for, with the system's words for it.
[[noreturn]] void RaiseErrno(int err, std::string_view what, bool parentMissing = false);

}  // namespace host
