// The file picker: a grid of the names of a directory that match a mask, in pages of 59,
// with a highlight bar to choose one, Space to ask for another directory and Esc to leave.
#pragma once
#include <string>
#include <string_view>

#include "ui/session.h"

namespace ui {

inline constexpr int PickerEscStatus = 99;
inline constexpr int PickerPageNames = 59;  // the 60th cell holds ««MORE»» on a full page

// Results of the directory search.
namespace find_result {
inline constexpr int Found = 0;
inline constexpr int EmptySearch = -1;
inline constexpr int FileNotFound = 2;
inline constexpr int NoMoreFiles = 18;
}  // namespace find_result

// Lets the user pick a file of directory (ends with '/') matching mask, starting at the
// first page. PickerStatus 99: Esc, ChosenName unchanged. PickerStatus 0 with ChosenName
// empty: Space (the caller asks for another directory). Otherwise ChosenName is the name
// chosen, without directory. PickerCount and PickerPage hold the paging state.
void PickFile(Session& session, std::string_view directory, std::string_view mask);
// Prints one page of names from row 10, column 1: the next page after a full one
// (PickerCount 59), the first page otherwise. PickerCount = names printed.
void ListFilePage(Session& session, std::string_view directory, std::string_view mask);

// Directory search of the picker: searchText is directory + mask. The matching regular
// files come in directory order; the results are those of find_result.
int FindFirstFile(Session& session, std::string_view searchText);
int FindNextFile(Session& session);
// Copies the name of the entry found last into the first characters of buffer (which grows
// for a name longer than it) and returns its length: 0 when there is none, -1 when the
// buffer is shorter than 12 characters.
int GetFoundName(const Session& session, std::string& buffer);

}  // namespace ui
