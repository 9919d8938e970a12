/*
 * Maps errno values from failed host calls to the program's error numbers and to DOS create/open
 * codes, maps DOS codes back to error numbers, and throws FileError carrying the mapped number and
 * the system's message. ENOENT is the one errno whose mapping depends on the caller: parentMissing
 * chooses between path not found and file not found. Any errno that is not listed becomes the
 * general path/file access error, or AccessDenied for DOS codes.
 */
#include "host/file_error.h"

#include <cerrno>
#include <cstring>

namespace host {

int ErrorNumberFromErrno(int err, bool parentMissing) {
    switch (err) {
        case ENOENT:
            // ENOENT alone cannot tell a missing file from a missing folder, so the caller
            // decides: parentMissing true gives PathNotFound (76), false gives FileNotFound (53).
            return parentMissing ? error::PathNotFound : error::FileNotFound;
        case ENOTDIR:
            return error::PathNotFound;
        case ENOSPC:
        // EDQUOT and EFBIG map with ENOSPC, so IsDiskFull also counts a quota or file-size limit
        // as a full disk.
        case EDQUOT:
        case EFBIG:
            return error::DiskFull;
        case EACCES:
        case EPERM:
        case ELOOP:  // a symbolic link where a file is written
        // A read-only file system and a busy executable come out as permission errors, not device
        // errors.
        case EROFS:
        case ETXTBSY:
            return error::PermissionDenied;
        case EIO:
            return error::DeviceIo;
#ifdef ENOMEDIUM
        // These two cases exist only on hosts whose headers define ENOMEDIUM and EMEDIUMTYPE.
        case ENOMEDIUM:
            return error::DiskNotReady;
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE:
            return error::DiskMedia;
#endif
        case ENAMETOOLONG:
        // Any EINVAL from a path call is reported as a bad file name, whatever argument caused it.
        case EINVAL:
            return error::BadFileName;
        case EBADF:
            return error::BadFileNameOrNumber;
        case EISDIR:
            return error::PathFileAccess;
        case ENOMEM:
            return error::OutOfMemory;
        case EEXIST:
            return error::FileAlreadyExists;
        case EMFILE:
        case ENFILE:
            return error::TooManyFiles;
        // Any errno not listed above, such as EXDEV or EBUSY, becomes the general path/file access
        // error 75.
        default:
            return error::PathFileAccess;
    }
}

// Goes through the same table with parentMissing false, so exactly ENOSPC, EDQUOT and EFBIG answer
// true.
bool IsDiskFull(int err) {
    return ErrorNumberFromErrno(err) == error::DiskFull;
}

// DOS create and open have only these four failure codes, so every other errno, ENOSPC and EEXIST
// included, collapses to AccessDenied (5).
int DosCodeFromErrno(int err, bool parentMissing) {
    switch (err) {
        case ENOENT:
            return parentMissing ? dos_code::PathNotFound : dos_code::FileNotFound;
        case ENOTDIR:
            return dos_code::PathNotFound;  // a path component is a file: DOS calls that so
        case EMFILE:
        case ENFILE:
            return dos_code::TooManyOpenFiles;
        default:
            return dos_code::AccessDenied;
    }
}

// Reverses DosCodeFromErrno for its four codes, but not losslessly: ENOSPC goes out as
// AccessDenied and comes back as PermissionDenied, not DiskFull.
int ErrorNumberFromDosCode(int code) {
    switch (code) {
        case dos_code::FileNotFound:
            return error::FileNotFound;
        case dos_code::PathNotFound:
            return error::PathNotFound;
        case dos_code::TooManyOpenFiles:
            return error::TooManyFiles;
        case dos_code::AccessDenied:
            return error::PermissionDenied;
        default:
            return error::PathFileAccess;
    }
}

// The message reads `what`, a colon and a space, then the system's text for err.
void RaiseErrno(int err, std::string_view what, bool parentMissing) {
    throw FileError(ErrorNumberFromErrno(err, parentMissing),
                    std::string(what) + ": " + std::strerror(err));
}

}  // namespace host
