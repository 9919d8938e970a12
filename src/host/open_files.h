// The program's open handles: small integers handed out lowest first from 5 (0-4 belong to the
// standard devices under DOS), each standing for one open-file record. A handle opened for
// reading only reads through a block (ReadAhead); one opened to write (made or updated) gathers
// its writes (WriteBehind); a write through any handle makes the other handles on that file
// forget their blocks or write them out first, so every reader sees every byte written and the
// file takes the writes in the order they were made.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/file_id.h"
#include "host/read_ahead.h"
#include "host/staged_file.h"
#include "host/write_behind.h"

namespace host {

// What a handle was opened for decides how its reads and writes are buffered.
enum class HandleUse { Reading, Updating, Creating };

// A file written under a hidden name until it is whole (host/staged_file.h).
struct Staging {
    std::string Hidden;  // host paths
    std::string Final;
    host::Placement Placement = host::Placement::Replace;
};

struct OpenFile {
    int Fd = -1;
    std::string Name;  // as the program opened it; its failures name it
    FileId Id;
    // Devices read and write the descriptor directly.
    std::variant<std::monostate, ReadAhead, WriteBehind> Buffer;
    std::optional<host::Staging> Staging;
};

class OpenFiles {
  public:
    OpenFiles() = default;
    ~OpenFiles() { CloseAll(); }
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;

    // Takes over fd under the lowest free handle; size: the file's size when opened, which
    // sizes a reading handle's block.
    int Add(int fd, std::string_view name, FileId id, HandleUse use, std::uint64_t size = 0);
    // The same for a file created under a hidden name (HandleUse::Creating).
    int AddStaged(int fd, std::string_view name, FileId id, Staging staging);
    bool Contains(int handle) const { return files_.count(handle) != 0; }
    int Count() const { return static_cast<int>(files_.size()); }
    // The name the handle was opened by; FileError 52 when it is not open (as every call
    // below).
    const std::string& NameOf(int handle) const;

    void Seek(int handle, std::uint64_t position);
    std::uint64_t Tell(int handle);
    // Up to n bytes; fewer at the end of the file, the rest of buf unchanged.
    std::size_t Read(int handle, void* buf, std::size_t n);
    // Writes all n bytes or raises FileError (a full disk is error 61); a block gathered
    // earlier that failed is raised here. injectedErr, when not 0, fails this write with that
    // errno after what was gathered before it is written.
    void Write(int handle, const void* buf, std::size_t n, int injectedErr = 0);
    // Raises FileError when the system, or a gathered block not yet reported, says that data
    // written earlier did not reach the disk. A staged file is closed and removed unnamed.
    void Close(int handle);
    // Closes a staged file and gives it its name; raises FileError (and removes it) when
    // something of it did not reach the disk or the name cannot be given (injectedErr, when
    // not 0, fails the naming with that errno).
    void PutInPlace(int handle, int injectedErr = 0);
    // Closes every handle (gathered blocks written, failures no longer reported; staged files
    // removed unnamed).
    void CloseAll();

    // A file is about to be written through a name: its read-ahead blocks no longer hold it.
    void ForgetReadAhead(FileId id);
    // Writes out what every handle gathered, before a file is named or free space measured. A
    // failure waits for the handle's next write or its close.
    void FlushAll();

  private:
    OpenFile& Find(int handle);
    // Takes the record out of the table; its descriptor is still open.
    OpenFile Take(int handle);
    // Writes what the record gathered and closes it: 0 or the errno of what did not reach the
    // disk.
    static int Finish(OpenFile& file);
    // Writes out what the handles on that file gathered (but except's).
    void FlushWritesTo(FileId id, int except = 0);

    std::map<int, OpenFile> files_;
};

}  // namespace host
