#include "host/folder_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

FolderLock FolderLocks::Lock(const std::string& folder) {
#ifdef __EMSCRIPTEN__
    (void)folder;
    return FolderLock::Held;  // one program in the page's memory: nobody to keep out
#else
    const char* path = folder.empty() ? "." : folder.c_str();
    // A folder held already (the work disk is most often the working directory) is known by a
    // stat, without opening it.
    if (!held_.empty()) {
        struct stat st {};
        if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
            if (Holds(FileIdOf(st))) return FolderLock::Held;
        }
    }
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FolderLock::Missing : FolderLock::Held;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return FolderLock::Held;
    }
    const FileId id = FileIdOf(st);
    if (Holds(id)) {
        ::close(fd);
        return FolderLock::Held;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        // A file system without locks cannot keep anyone out: the work goes on unprotected.
        return err == EWOULDBLOCK ? FolderLock::Busy : FolderLock::Held;
    }
    held_.push_back({id, fd});
    return FolderLock::Held;
#endif
}

bool FolderLocks::Holds(const FileId& folder) const {
    for (const Held& held : held_) {
        if (held.Folder == folder) return true;
    }
    return false;
}

void FolderLocks::ReleaseAll() {
    for (const Held& held : held_) ::close(held.Fd);  // closing the last descriptor unlocks
    held_.clear();
}

}  // namespace host
