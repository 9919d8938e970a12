#include "steps/source_selection.h"

#include <string>
#include <string_view>

#include "formats/work_files.h"
#include "steps/program.h"
#include "ui/file_picker.h"
#include "ui/path_text.h"
#include "ui/text_screen.h"
#include "ui/work_disk.h"

namespace steps {

namespace {

constexpr int PathRow = 8;

struct CaptureKind {
    char key;
    std::string_view mask;
    std::string_view palettePrefix;
    ui::SourceFormat sourceFormat;
    int height;
};
constexpr CaptureKind CaptureKinds[] = {
    {'E', "EGA350SC.???", "EGAPAL16", ui::SourceFormat::EgaCapture, 350},
    {'X', "XGA480SC.???", "XGAPAL16", ui::SourceFormat::EgaCapture, 480},
    {'V', "VGA480SC.???", "VGAPAL16", ui::SourceFormat::VgaCapture, 480},
};

const CaptureKind& CaptureKindOf(char key) {
    for (const CaptureKind& kind : CaptureKinds) {
        if (kind.key == key) return kind;
    }
    return CaptureKinds[0];
}

// The palette file goes with the capture by extension: EGA350SC.007 with EGAPAL16.007. Taken
// from the last dot, so a shorter extension than three characters pairs the same way.
std::string PaletteFileFor(const CaptureKind& kind, std::string_view dir,
                           std::string_view capture) {
    const std::size_t dot = capture.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : capture.substr(dot);
    return std::string(dir) + std::string(kind.palettePrefix) + std::string(extension);
}

}  // namespace

Step SelectCapture(ui::Session& session) {
    host::Machine& m = session.machine;
    ui::SessionState& st = session.state;
    const CaptureKind& kind = CaptureKindOf(st.SourceKind);
    st.SourceFormat = kind.sourceFormat;
    st.SourceColours = 16;
    for (;;) {
        ui::ClearBand(m, 9, 22);
        st.FileMask = std::string(kind.mask);
        const ui::PickerResult picked = PickFile(session, st.SourceDir, st.FileMask);
        if (picked == ui::PickerResult::Left) return Step::MainMenu;
        if (picked == ui::PickerResult::ChangeDirectory) {
            // This prompt insists on the trailing separator.
            std::string answer = ui::AskPathLine(m, PathRow, "PATH ->");
            while (answer.empty() || answer.back() != '/') {
                m.Beep();
                answer = ui::AskPathLine(m, PathRow, "PATH ->");
            }
            st.SourceDir = std::move(answer);
            continue;
        }
        st.SourcePath = st.SourceDir + st.ChosenName;
        st.PaletteFile = PaletteFileFor(kind, st.SourceDir, st.ChosenName);
        if (!FileExists(session, st.PaletteFile)) {
            m.Beep();
            continue;
        }
        st.ImageWidth = 640;
        st.ImageHeight = kind.height;
        st.RowLength = st.ImageWidth;
        st.RowCount = st.ImageHeight;
        return Step::AskOutputName;
    }
}

Step SelectGif(ui::Session& session) {
    host::Machine& m = session.machine;
    ui::SessionState& st = session.state;
    for (;;) {
        ui::ClearBand(m, 9, 22);
        st.FileMask = "*.gif";
        ShowWorkDiskLine(session);
        const ui::PickerResult picked = PickFile(session, st.SourceDir, st.FileMask);
        if (picked == ui::PickerResult::Left) return Step::MainMenu;
        if (picked == ui::PickerResult::ChangeDirectory) {
            // This prompt keeps the directory on an empty answer and supplies the separator.
            std::string answer = ui::AskPathLine(m, PathRow, "PATH ->");
            if (!answer.empty()) st.SourceDir = std::move(answer);
            ui::EndWithSeparator(st.SourceDir);
            AskWorkDisk(session);
            continue;
        }
        st.GifName = st.ChosenName;
        ui::ClearBand(m, 9, 22);
        return Step::ImportGif;
    }
}

Step AskOutputName(ui::Session& session, bool forWorkImage) {
    host::Machine& m = session.machine;
    ui::SessionState& st = session.state;
    if (forWorkImage) {
        st.SourceFormat = ui::SourceFormat::WorkImage;
        st.GifName = formats::work_file::Raw;
        st.SourcePath = formats::work_file::RawOn(st.WorkDisk);
        st.SourceDir = st.WorkDisk;
    }
    ui::ClearBand(m, 9, 22);
    const std::string& shown = st.SourceKind == 'T' ? st.GifName : st.ChosenName;
    ui::PrintCentred(m, "Selected File: " + ui::UpperCased(shown), 10, 2);
    ui::PrintCentred(m, "Output filename (NO extension, path is optional)", 13, 2);
    for (;;) {
        m.SetColour(2);
        ui::PrintAt(m, 16, 22, "Filename:" + std::string(28, '_'));
        m.SetColour(15);
        m.Locate(16, 22);
        m.SetCursorShape(0, 14);
        m.SetCursorVisible(true);
        m.Print("FILEname:");
        const std::string answer = ui::ReadPathLine(m);
        // An existing result is never overwritten; an empty name, or a folder alone ("sub/"),
        // would make files with no name at all (".BLD", ".PLT"), so it is refused the same way.
        if (answer.empty() || answer.back() == '/' || FileExists(session, answer + ".bld") ||
            FileExists(session, answer + ".plt")) {
            m.Beep();
            continue;
        }
        m.Locate(1, 1);
        m.SetCursorVisible(false);
        st.OutputName = answer;
        return Step::LoadSourcePalette;
    }
}

}  // namespace steps
