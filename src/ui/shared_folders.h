// The folders another HUEWARP may work in at the same time: the current one (the small work
// files and the renderings) and the work disk (TEMP.RAW). A step locks the folders of the files
// it is about to write or read there before it touches any of them; the locks stay until the
// program ends, since the source raster is read again by every run and rendering.
#pragma once
#include <initializer_list>
#include <string_view>

#include "host/dos_files.h"

namespace ui {

// The working directory, as LockFolders takes it.
inline constexpr std::string_view CurrentFolder = "";

// Locks each folder (one that does not exist holds nothing to protect): FatalError
// AnotherInstance, before anything is touched, when another process holds one.
void LockFolders(host::DosFiles& files, std::initializer_list<std::string_view> folders);

}  // namespace ui
