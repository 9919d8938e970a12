#include "ui/file_picker.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/path_text.h"
#include "ui/text_screen.h"

namespace ui {

namespace {

constexpr int GridTop = 10;
constexpr int GridBottom = 21;
constexpr int CellsPerRow = 5;
constexpr int CellWidth = 12;
constexpr int CellPitch = 16;
constexpr std::size_t NameBuffer = 12;
constexpr std::uint8_t LeftAttribute = 0x02;  // green on black, the grid's own colour
constexpr std::string_view More = "\xAE\xAEMORE\xAF\xAF";
constexpr std::string_view HelpLine =
    "<-\x18\x19-> to select.  <Return> to accept.  <Spc> to change path.  <Esc> to exit.";

// What a grid cell shows: the name right-aligned in 12 columns and 4 blanks. This host's
// names can be longer than DOS's 8.3; such a name is cut to 11 characters and "~".
std::string CellText(std::string_view name) {
    std::string shown(name);
    if (shown.size() > NameBuffer) shown = shown.substr(0, NameBuffer - 1) + "~";
    return std::string(NameBuffer - shown.size(), ' ') + shown + "    ";
}

void PaintBar(host::Machine& m, int row, int cell, std::uint8_t attr) {
    const int first = CellPitch * cell + 1;
    for (int col = first; col < first + CellWidth; ++col) m.SetAttribute(row, col, attr);
}

void DrawPickerScreen(host::Machine& m, std::string_view directory) {
    ClearBand(m, 9, 22);
    m.SetColour(15);
    // "PATH >" leaves 74 columns; a longer directory shows its end.
    PrintAt(m, 8, 1, "PATH >" + std::string(TailToFit(UpperCased(directory), 74)));
    PrintCentred(m, HelpLine, 22, 15);
    m.SetColour(2);
}

// A new listing, taking entry number `entry` (from 1) of it; false when the directory no
// longer holds that many matching names.
bool SelectEntry(const host::DosFiles& files, PickerState& picker, std::string_view directory,
                 std::string_view mask, std::size_t entry) {
    picker.Names = MatchingNames(files, directory, mask);
    const std::vector<std::string>& names = picker.Names;
    if (entry < 1 || entry > names.size()) return false;
    picker.ChosenName = names[entry - 1];
    return true;
}

// The directory is counted again at Enter: when a name listed before it went meanwhile, the
// entry at the chosen place is another file. The name shown is the one chosen, wherever it
// stands now; false when it is gone.
bool ChooseShownName(PickerState& picker, const std::string& shown) {
    if (picker.ChosenName == shown) return true;
    const std::vector<std::string>& names = picker.Names;
    if (shown.empty() || std::find(names.begin(), names.end(), shown) == names.end()) return false;
    picker.ChosenName = shown;
    return true;
}

// The bar's moves over all 60 cells, with the wrap-arounds of each arrow; false for any
// other key.
bool MoveBar(const host::Key& key, int& row, int& cell) {
    if (key.IsExtended(host::keys::Right)) {
        if (++cell == CellsPerRow) {
            cell = 0;
            if (row < GridBottom) ++row;  // the bottom row wraps onto itself
        }
    } else if (key.IsExtended(host::keys::Left)) {
        if (--cell < 0) {
            cell = CellsPerRow - 1;
            if (row > GridTop) --row;  // the top row wraps onto itself
        }
    } else if (key.IsExtended(host::keys::Down)) {
        row = row == GridBottom ? GridTop : row + 1;
    } else if (key.IsExtended(host::keys::Up)) {
        row = row == GridTop ? GridBottom : row - 1;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> MatchingNames(const host::DosFiles& files, std::string_view directory,
                                       std::string_view mask) {
    // Split again at the last '/', so a mask is always one name of one directory. A '\'
    // belongs to a listed name here; typed text had it turned into '/' already.
    const std::string text = std::string(directory) + std::string(mask);
    const std::size_t slash = text.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    std::vector<std::string> names;
    for (host::FoundFile& found : files.Find(dir, text.substr(dir.size())))
        names.push_back(std::move(found.Name));
    return names;
}

void ListFilePage(host::Machine& m, const host::DosFiles& files, PickerState& picker,
                  std::string_view directory, std::string_view mask) {
    if (picker.Count != 0) {
        // After a full page the listing goes on where it stopped.
        ++picker.Page;
        picker.Count = 0;
    } else {
        picker.Page = 0;
        picker.Names = MatchingNames(files, directory, mask);
    }
    const std::vector<std::string>& names = picker.Names;
    const std::size_t first = static_cast<std::size_t>(picker.Page) * PickerPageNames;
    const std::size_t end = std::min(names.size(), first + PickerPageNames);
    m.Locate(GridTop, 1);
    for (std::size_t i = first; i < end; ++i) {
        m.Print(CellText(names[i]));
        ++picker.Count;
    }
}

PickerResult PickFile(host::Machine& m, const host::DosFiles& files, PickerState& picker,
                      std::string_view directory, std::string_view mask) {
    picker.FileMask = std::string(mask);
    picker.Status = PickerResult::Chosen;
    picker.Count = 0;
    picker.Page = 0;
    const std::uint8_t bar = m.AdapterKind() == host::Adapter::Mono ? 0x70 : 0x4E;
    for (;;) {  // one pass per page drawn
        DrawPickerScreen(m, directory);
        if (picker.Count != PickerPageNames) {
            picker.Count = 0;
            picker.Page = 0;
        }
        ListFilePage(m, files, picker, directory, mask);
        m.Print(More);  // the cursor stands at the cell after the last name

        int row = GridTop, cell = 0;
        PaintBar(m, row, cell, bar);
        for (;;) {
            const host::Key key = m.WaitKey();
            if (!key.Extended && key.Code == host::keys::Enter) {
                const int index = CellsPerRow * (row - GridTop) + cell + 1;
                if (index <= picker.Count) {
                    const std::size_t entry =
                        static_cast<std::size_t>(picker.Page * PickerPageNames + index);
                    const std::vector<std::string>& listed = picker.Names;
                    const std::string shown = entry <= listed.size() ? listed[entry - 1] : "";
                    if (SelectEntry(files, picker, directory, mask, entry) &&
                        ChooseShownName(picker, shown)) {
                        return picker.Status;
                    }
                    picker.Count = 0;  // the name left the directory meanwhile
                }
                // Redrawn: the bottom-right cell of a full page lists the next page; an empty
                // cell or the ««MORE»» of a last page starts again at the first.
                break;
            }
            if (key.Is(' ')) {
                picker.ChosenName.clear();
                picker.Status = PickerResult::ChangeDirectory;
                return picker.Status;
            }
            if (!key.Extended && key.Code == host::keys::Esc) {
                picker.Status = PickerResult::Left;
                return picker.Status;
            }
            int newRow = row, newCell = cell;
            if (MoveBar(key, newRow, newCell)) {
                PaintBar(m, row, cell, LeftAttribute);
                row = newRow;
                cell = newCell;
                PaintBar(m, row, cell, bar);
            }
        }
    }
}

}  // namespace ui
