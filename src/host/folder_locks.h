// Folders this process works in, locked against another HUEWARP doing the same: an advisory
// lock (flock) on the folder itself, held until released or the process ends. Only programs
// that ask for the lock see it; the web build, one program in its own memory, has none.
#pragma once
#include <string>
#include <vector>

#include "host/file_id.h"

namespace host {

enum class FolderLock {
    Held,     // this process holds it (now or already); also where locks do not exist
    Busy,     // another process holds it
    Missing,  // no such folder: nothing there to protect
};

class FolderLocks {
  public:
    FolderLocks() = default;
    ~FolderLocks() { ReleaseAll(); }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // Locks the folder at the host path (the working directory for ""), without waiting.
    FolderLock Lock(const std::string& folder);
    void ReleaseAll();

  private:
    struct Held {
        FileId Folder;
        int Fd;
    };
    bool Holds(const FileId& folder) const;

    std::vector<Held> held_;
};

}  // namespace host
