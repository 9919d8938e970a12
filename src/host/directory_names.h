// The names a directory holds, as last listed, kept for the next look-up in it: a name missing
// as written is looked for in another letter case, and most such looks would list the same
// directory again. A kept listing is used only while the directory is the one listed (device
// and inode) with the timestamps it had then; the changes this process makes itself are
// written into it, the directory checked just before and after each, so that they cost no
// listing either.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

namespace host {

struct ListedName {
    std::string Name;        // as the host stores it
    unsigned char Type = 0;  // the listing's d_type
};

// The entries of the directory at path ("" is the working directory), "." and ".." left out;
// nullptr when it cannot be read. dirStat, when given, is a stat of path just taken (it saves
// taking one). The list stays valid until the next call of this file's functions.
const std::vector<ListedName>* ListDirectory(const std::string& path,
                                             const struct stat* dirStat = nullptr);

// An operation on files by name begins: a look at a directory made before it no longer stands
// for the directory just before a change.
void NewNameOperation();

// What a change this process made did to a name.
enum class NameChange { Added, Removed, Unknown };
// Around a change this process makes to the name at path (a host path): BeforeNameChange just
// ahead of it, AfterNameChange with what it did (Unknown when it failed). A kept listing of the
// directory stays only when the directory was as listed just before the change.
void BeforeNameChange(const std::string& path);
void AfterNameChange(const std::string& path, NameChange change);
// A rename within one directory (from's and to's), both names changed.
void AfterRename(const std::string& from, const std::string& to, bool renamed);

}  // namespace host
