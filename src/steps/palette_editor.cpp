#include "steps/palette_editor.h"

#include <algorithm>
#include <string>

#include "ui/display_primitives.h"
#include "ui/number_format.h"
#include "ui/text_screen.h"

namespace steps {

namespace {

constexpr int SwatchRow = 23;
constexpr int ValueRow = 25;  // red; green and blue follow
constexpr int ValueCol = 35;
constexpr int HelpRow = 29;
constexpr int HelpCol = 7;
constexpr char HelpLine[] = "[SPC] Color  [Esc] Quit   [+] Increase RGB  [-] Decrease RGB  [U]ndo";

struct PaletteEditorState {
    host::Machine& Machine;
    int EditColour = 0;
    int EditComponent = 1;  // 1 red, 2 green, 3 blue
    int UndoRed = 0, UndoGreen = 0, UndoBlue = 0;
    int EditRed = 0, EditGreen = 0, EditBlue = 0;

    void SaveUndo() { ui::GetDacRegister(Machine, EditColour, UndoRed, UndoGreen, UndoBlue); }

    // Sixteen five-character swatches fill the row; each is printed in its own colour, the one
    // being edited solid. The colour left behind is 15, which the value lines then use.
    void DrawSwatches() {
        Machine.Locate(SwatchRow, 1);
        for (int i = 0; i < 16; ++i) {
            Machine.SetColour(i);
            Machine.Print(i == EditColour ? std::string(5, '\xDB') : std::string("*****"));
        }
    }

    void ShowValues() {
        ui::GetDacRegister(Machine, EditColour, EditRed, EditGreen, EditBlue);
        const struct {
            const char* label;
            int value;
        } lines[] = {{"[R]ed ", EditRed}, {"[G]rn ", EditGreen}, {"[B]lu ", EditBlue}};
        for (int k = 0; k < 3; ++k) {
            const std::string arrow = EditComponent == k + 1 ? "-> " : "   ";
            ui::PrintAt(Machine, ValueRow + k, ValueCol,
                        arrow + lines[k].label + ui::FormatField(lines[k].value, 2));
        }
    }

    // Works on the register's true contents: it is read afresh before every change.
    void Change(int delta) {
        ui::GetDacRegister(Machine, EditColour, EditRed, EditGreen, EditBlue);
        int& component = EditComponent == 1 ? EditRed : EditComponent == 2 ? EditGreen : EditBlue;
        component = std::clamp(component + delta, 0, 63);
        ui::SetDacRegister(Machine, EditColour, EditRed, EditGreen, EditBlue);
        ShowValues();
    }
};

}  // namespace

void PaletteEditor(host::Machine& m) {
    PaletteEditorState editor{m};
    m.SetTextWindow(1, 30);
    ui::PrintAt(m, HelpRow, HelpCol, HelpLine);
    editor.SaveUndo();
    editor.DrawSwatches();
    editor.ShowValues();
    for (;;) {
        // An extended key counts as its second character, as the keyboard reports it.
        const int key = m.WaitKey().Code;
        if (key == 'U' || key == 'u') {
            ui::SetDacRegister(m, editor.EditColour, editor.UndoRed, editor.UndoGreen,
                               editor.UndoBlue);
            editor.ShowValues();
        } else if (key == '+') {
            editor.Change(+1);
        } else if (key == '-') {
            editor.Change(-1);
        } else if (key == ' ') {
            editor.EditColour = (editor.EditColour + 1) % 16;
            editor.SaveUndo();
            editor.DrawSwatches();
            editor.ShowValues();
        } else if (key == host::keys::Esc) {
            return;
        } else {
            if (key == 'r' || key == 'R') editor.EditComponent = 1;
            if (key == 'g' || key == 'G') editor.EditComponent = 2;
            if (key == 'b' || key == 'B') editor.EditComponent = 3;
            editor.ShowValues();
        }
    }
}

}  // namespace steps
