#include "host/open_files.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "host/fd_io.h"
#include "host/file_error.h"

namespace host {

namespace {

constexpr int FirstHandle = 5;  // 0-4 belong to the standard devices under DOS

[[noreturn]] void RaiseNotOpen(int handle) {
    throw FileError(error::BadFileNameOrNumber,
                    "file handle " + std::to_string(handle) + " is not open");
}

}  // namespace

int OpenFiles::Add(int fd, std::string_view name, FileId id, HandleUse use, std::uint64_t size) {
    int handle = FirstHandle;
    for (const auto& [used, ignored] : files_) {  // lowest free handle, as DOS hands them out
        if (used != handle) break;
        ++handle;
    }
    OpenFile& file = files_[handle];
    file.Fd = fd;
    file.Name = std::string(name);
    file.Id = id;
    if (id.Regular && use == HandleUse::Reading) file.Buffer.emplace<ReadAhead>(id, size);
    // A handle that writes gathers its writes, whether it made the file or opened it to
    // update: rows written one at a time cost one system call a block either way, and a
    // row's write costs the same whatever the file's pages are like.
    if (id.Regular && use != HandleUse::Reading) file.Buffer.emplace<WriteBehind>(id);
    return handle;
}

int OpenFiles::AddStaged(int fd, std::string_view name, FileId id, Staging staging) {
    const int handle = Add(fd, name, id, HandleUse::Creating);
    files_[handle].Staging = std::move(staging);
    return handle;
}

const std::string& OpenFiles::NameOf(int handle) const {
    const auto it = files_.find(handle);
    if (it == files_.end()) RaiseNotOpen(handle);
    return it->second.Name;
}

OpenFile& OpenFiles::Find(int handle) {
    const auto it = files_.find(handle);
    if (it == files_.end()) RaiseNotOpen(handle);
    return it->second;
}

void OpenFiles::Seek(int handle, std::uint64_t position) {
    OpenFile& file = Find(handle);
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        RaiseErrno(EINVAL, "seek");
    }
    if (auto* ahead = std::get_if<ReadAhead>(&file.Buffer)) {
        ahead->Seek(position);
    } else if (auto* behind = std::get_if<WriteBehind>(&file.Buffer)) {
        behind->Seek(position);
    } else if (::lseek(file.Fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        RaiseErrno(errno, "seek");
    }
}

std::uint64_t OpenFiles::Tell(int handle) {
    OpenFile& file = Find(handle);
    if (const auto* ahead = std::get_if<ReadAhead>(&file.Buffer)) return ahead->Position();
    if (const auto* behind = std::get_if<WriteBehind>(&file.Buffer)) return behind->Position();
    const off_t at = ::lseek(file.Fd, 0, SEEK_CUR);
    if (at < 0) RaiseErrno(errno, "tell");
    return static_cast<std::uint64_t>(at);
}

std::size_t OpenFiles::Read(int handle, void* buf, std::size_t n) {
    OpenFile& file = Find(handle);
    FlushWritesTo(file.Id);
    long long got = 0;
    if (auto* behind = std::get_if<WriteBehind>(&file.Buffer)) {
        // Reading back through the handle that writes: from its position, past what it wrote.
        if (const int err = behind->TakeError(); err != 0) RaiseErrno(err, "read");
        const std::uint64_t at = behind->Position();
        got = ReadAt(file.Fd, buf, n, at);
        if (got >= 0) behind->Seek(at + static_cast<std::uint64_t>(got));
    } else if (auto* ahead = std::get_if<ReadAhead>(&file.Buffer)) {
        got = ahead->Read(file.Fd, buf, n);
    } else {
        got = ReadFully(file.Fd, buf, n);
    }
    if (got < 0) RaiseErrno(errno, "read");
    return static_cast<std::size_t>(got);
}

void OpenFiles::Write(int handle, const void* buf, std::size_t n, int injectedErr) {
    OpenFile& file = Find(handle);
    ForgetReadAhead(file.Id);
    // What other handles gathered for this file goes first: the file takes the writes in the
    // order they were made.
    if (files_.size() > 1) FlushWritesTo(file.Id, handle);
    auto* behind = std::get_if<WriteBehind>(&file.Buffer);
    if (injectedErr != 0) {
        // What was written before the failing write stays, as it would unbuffered.
        if (behind != nullptr) {
            behind->Flush(file.Fd);
            behind->TakeError();
        }
        RaiseErrno(injectedErr, file.Name);
    }
    const int failed =
        behind != nullptr ? behind->Write(file.Fd, buf, n) : WriteFully(file.Fd, buf, n);
    if (failed != 0) RaiseErrno(failed, file.Name);
}

OpenFile OpenFiles::Take(int handle) {
    const auto it = files_.find(handle);
    if (it == files_.end()) RaiseNotOpen(handle);
    OpenFile file = std::move(it->second);
    files_.erase(it);
    return file;
}

int OpenFiles::Finish(OpenFile& file) {
    int failed = 0;
    if (auto* behind = std::get_if<WriteBehind>(&file.Buffer)) {
        failed = behind->TakeError();
        if (failed == 0) failed = behind->Flush(file.Fd);
    }
    if (failed != 0) {
        ::close(file.Fd);
        return failed;
    }
    // A delayed write failure (full disk, quota, I/O) shows up at the close too; after EINTR
    // the descriptor is released all the same.
    if (::close(file.Fd) != 0 && errno != EINTR) return errno;
    return 0;
}

void OpenFiles::Close(int handle) {
    OpenFile file = Take(handle);
    if (file.Staging) {
        ::close(file.Fd);
        RemoveHidden(file.Staging->Hidden);
        return;
    }
    if (const int failed = Finish(file); failed != 0) RaiseErrno(failed, file.Name);
}

void OpenFiles::PutInPlace(int handle, int injectedErr) {
    OpenFile file = Take(handle);
    if (!file.Staging) {
        ::close(file.Fd);
        RaiseErrno(EINVAL, file.Name);  // a program error: only staged files are named so
    }
    const Staging& staging = *file.Staging;
    int failed = Finish(file);
    if (failed == 0) failed = injectedErr;
    if (failed == 0) failed = host::PutInPlace(staging.Hidden, staging.Final, staging.Placement);
    if (failed != 0) {
        RemoveHidden(staging.Hidden);
        RaiseErrno(failed, file.Name);
    }
}

void OpenFiles::CloseAll() {
    for (auto& [handle, file] : files_) {
        if (file.Staging) {
            ::close(file.Fd);
            RemoveHidden(file.Staging->Hidden);
        } else {
            Finish(file);
        }
    }
    files_.clear();
}

void OpenFiles::ForgetReadAhead(FileId id) {
    for (auto& [handle, file] : files_) {
        auto* ahead = std::get_if<ReadAhead>(&file.Buffer);
        if (ahead != nullptr && ahead->Id() == id) ahead->Forget();
    }
}

void OpenFiles::FlushWritesTo(FileId id, int except) {
    for (auto& [handle, file] : files_) {
        auto* behind = std::get_if<WriteBehind>(&file.Buffer);
        if (behind != nullptr && behind->Id() == id && handle != except) behind->Flush(file.Fd);
    }
}

void OpenFiles::FlushAll() {
    for (auto& [handle, file] : files_) {
        if (auto* behind = std::get_if<WriteBehind>(&file.Buffer)) behind->Flush(file.Fd);
    }
}

}  // namespace host
