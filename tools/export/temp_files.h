// The work files a GIF import leaves: TEMP.RAW (on the work disk) with TEMP.PLT, TEMP.IMG
// and TEMP.DRV (in the directory the program ran in).
#pragma once
#include <string>

#include "pictures.h"

namespace tools {

// The work disk written in TEMP.DRV: the first item (leading blanks skipped, ending at a
// comma or a line end), '\' read as '/', ending with '/'; a relative one is taken from
// `directory`.
std::string ParseWorkDisk(const std::string& text, const std::string& directory);

// The picture of TEMP.RAW in the colours of TEMP.PLT, TEMP.IMG giving its size. `directory`
// holds the small files; `tempRaw`, when not empty, names TEMP.RAW, which otherwise is
// looked up in the work disk of TEMP.DRV and then in `directory`.
Picture LoadTempPicture(const std::string& directory, const std::string& tempRaw);

}  // namespace tools
