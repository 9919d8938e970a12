// The file picker: a grid of the names of a directory that match a mask, in pages of 59,
// with a highlight bar to choose one, Space to ask for another directory and Esc to leave.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_files.h"
#include "host/machine.h"

namespace ui {

inline constexpr int PickerPageNames = 59;  // the 60th cell holds ««MORE»» on a full page

// How the file picker was left: a name chosen, Space (another directory), or Esc.
enum class PickerResult { Chosen, ChangeDirectory, Left };

// The picker's paging, kept from one page to the next, and how it was left.
struct PickerState {
    std::string FileMask;            // of the last listing
    std::vector<std::string> Names;  // the matching names, in the host's listing order
    int Count = 0;                   // names on the page shown
    int Page = 0;
    PickerResult Status = PickerResult::Chosen;
    std::string ChosenName;  // without directory
};

// Lets the user pick a file of directory (ends with '/') matching mask, starting at the
// first page. Chosen: ChosenName is the name chosen, without directory. ChangeDirectory: Space
// (the caller asks for another directory), ChosenName empty. Left: Esc, ChosenName unchanged.
// The result is also kept in Status, the mask in FileMask; Count and Page hold the paging.
PickerResult PickFile(host::Machine& m, const host::DosFiles& files, PickerState& picker,
                      std::string_view directory, std::string_view mask);
// Prints one page of names from row 10, column 1: the next page of the names listed last
// after a full one (Count 59), else the first page of a new listing. Count = names printed.
void ListFilePage(host::Machine& m, const host::DosFiles& files, PickerState& picker,
                  std::string_view directory, std::string_view mask);
// The regular files of directory matching mask, in the host's listing order; directory + mask
// is split again at its last '/'.
std::vector<std::string> MatchingNames(const host::DosFiles& files, std::string_view directory,
                                       std::string_view mask);

}  // namespace ui
