// Files that appear under their name only when whole: written under a hidden name beside the
// name they are for (".NAME.XXXXXX", the same folder, so the rename stays on one file system)
// and then renamed. A reader never finds one half-written under its name; a process killed
// while writing leaves only the hidden file.
#pragma once
#include <string>
#include <string_view>

namespace host {

// What the name may hold when the finished file is given it.
enum class Placement {
    Replace,  // an earlier file of that name (or a link there, never its target) is replaced
    NewOnly,  // nothing may be there, a link included: the file is refused (EEXIST)
};

// Creates the hidden file for `path` exclusively (no file or link of anyone's is opened), with
// the permissions a new file gets. The descriptor, or -1 with errno set; `hidden` is its name.
int CreateHidden(const std::string& path, std::string& hidden);
// Removes a hidden file that will not be given its name (failures ignored: it is hidden).
void RemoveHidden(const std::string& hidden);
// Gives the written hidden file its name: 0 or the errno. With NewOnly the name is checked and
// taken in one step where the file system can (a rename that never replaces, else a hard link);
// on a file system with neither, checked just before the rename.
int PutInPlace(const std::string& hidden, const std::string& path, Placement placement);
// The whole of `bytes` as the file `path`, written under a hidden name first and replacing what
// was there: 0 or the errno. Nothing is left behind when it fails.
int ReplaceWholeFile(const std::string& path, std::string_view bytes);

}  // namespace host
