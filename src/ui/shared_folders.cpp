/*
 * Locks the folders in the order given and stops with an AnotherInstance fatal error at the first
 * busy one.
 */
#include "ui/shared_folders.h"

#include "ui/error_trap.h"

namespace ui {

void LockFolders(host::DosFiles& files, std::initializer_list<std::string_view> folders) {
    for (const std::string_view folder : folders) {
        if (files.LockFolder(folder) == host::FolderLock::Busy)
            throw FatalError(Condition::AnotherInstance);
    }
}

}  // namespace ui
