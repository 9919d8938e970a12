// The file picker: a grid of the names of a directory that match a mask, in pages of 59,
// with a highlight bar to choose one, Space to ask for another directory and Esc to leave.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/session.h"

namespace ui {

inline constexpr int PickerPageNames = 59;  // the 60th cell holds ««MORE»» on a full page

// Lets the user pick a file of directory (ends with '/') matching mask, starting at the
// first page. Chosen: ChosenName is the name chosen, without directory. ChangeDirectory: Space
// (the caller asks for another directory), ChosenName empty. Left: Esc, ChosenName unchanged.
// The result is also kept in PickerStatus; PickerCount and PickerPage hold the paging state.
PickerResult PickFile(Session& session, std::string_view directory, std::string_view mask);
// Prints one page of names from row 10, column 1: the next page of the names listed last
// after a full one (PickerCount 59), else the first page of a new listing. PickerCount =
// names printed.
void ListFilePage(Session& session, std::string_view directory, std::string_view mask);
// The regular files of directory matching mask, in the host's listing order; directory + mask
// is split again at its last '/'.
std::vector<std::string> MatchingNames(const host::DosFiles& files, std::string_view directory,
                                       std::string_view mask);

}  // namespace ui
