#include "steps/source_selection.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/captures.h"
#include "formats/work_files.h"
#include "steps/picture_import.h"
#include "ui/file_picker.h"
#include "ui/name_refusal.h"
#include "ui/path_text.h"
#include "ui/text_screen.h"
#include "ui/work_disk.h"

namespace steps {

namespace {

constexpr int PathRow = 8;

// The palette of a capture by the kind of its palette file.
ui::SourceFormat FormatOf(const formats::CaptureKind& kind) {
    return kind.Palette == formats::CapturePalette::VgaColours ? ui::SourceFormat::VgaCapture
                                                               : ui::SourceFormat::EgaCapture;
}

// The palette file goes with the capture by extension: EGA350SC.007 with EGAPAL16.007. Taken
// from the last dot, so a shorter extension than three characters pairs the same way.
std::string PaletteFileFor(const formats::CaptureKind& kind, std::string_view dir,
                           std::string_view capture) {
    const std::size_t dot = capture.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : capture.substr(dot);
    return std::string(dir) + std::string(kind.PalettePrefix) + std::string(extension);
}

}  // namespace

Step SelectCapture(host::Machine& m, const host::DosFiles& files, ui::PickerState& picker,
                   ui::Source& source) {
    // Any other key (a test entering here without one) takes the first kind.
    const formats::CaptureKind* found = formats::CaptureKindFor(source.Kind);
    const formats::CaptureKind& kind = found != nullptr ? *found : formats::CaptureKinds.front();
    source.Format = FormatOf(kind);
    source.Colours = 16;
    const std::string mask = std::string(kind.RasterPrefix) + ".???";
    for (;;) {
        ui::ClearBand(m, 9, 22);
        const ui::PickerResult picked = PickFile(m, files, picker, source.Dir, mask);
        if (picked == ui::PickerResult::Left) return Step::MainMenu;
        if (picked == ui::PickerResult::ChangeDirectory) {
            // This prompt insists on the trailing separator.
            std::string answer = ui::AskPathLine(m, PathRow, "PATH ->");
            while (answer.empty() || answer.back() != '/') {
                m.Beep();
                answer = ui::AskPathLine(m, PathRow, "PATH ->");
            }
            source.Dir = std::move(answer);
            continue;
        }
        source.ChosenName = picker.ChosenName;
        source.Path = source.Dir + source.ChosenName;
        source.PaletteFile = PaletteFileFor(kind, source.Dir, source.ChosenName);
        if (!files.FileExists(source.PaletteFile)) {
            m.Beep();
            continue;
        }
        source.ImageWidth = formats::CaptureWidth;
        source.ImageHeight = kind.Height;
        source.RowLength = source.ImageWidth;
        source.RowCount = source.ImageHeight;
        return Step::AskOutputName;
    }
}

Step SelectPictureFile(host::Machine& m, host::DosFiles& files, ui::PickerState& picker,
                       ui::Source& source, ui::WorkDisk& disk) {
    const PictureFileKind* kind = PictureFileKindFor(source.Kind);
    if (kind == nullptr) {
        throw std::logic_error(std::string("no picture file is chosen with key ") + source.Kind);
    }
    for (;;) {
        ui::ClearBand(m, 9, 22);
        ShowWorkDiskLine(m, files, disk);
        const ui::PickerResult picked = PickFile(m, files, picker, source.Dir, kind->Mask);
        if (picked == ui::PickerResult::Left) return Step::MainMenu;
        if (picked == ui::PickerResult::ChangeDirectory) {
            // This prompt keeps the directory on an empty answer and supplies the separator.
            std::string answer = ui::AskPathLine(m, PathRow, "PATH ->");
            if (!answer.empty()) source.Dir = std::move(answer);
            ui::EndWithSeparator(source.Dir);
            AskWorkDisk(m, disk);
            continue;
        }
        source.ChosenName = picker.ChosenName;
        source.ImportedName = source.ChosenName;
        ui::ClearBand(m, 9, 22);
        return Step::ImportPictureFile;
    }
}

namespace {

// The row of the prompt screen a refusal is said on, until the next key.
constexpr int RefusalRow = 19;

// Why `answer` cannot be the output name, or nothing when it can.
std::optional<ui::RefusedName> RefusalOf(const host::DosFiles& files, const std::string& answer) {
    // An empty name, or a folder alone ("sub/"), would make files with no name at all (".BLD",
    // ".PLT").
    if (answer.empty()) return ui::RefusedName{ui::NameRefusal::NoName, ""};
    if (answer.back() == '/') return ui::RefusedName{ui::NameRefusal::FolderOnly, answer};
    std::string resolved;
    try {
        resolved = files.Resolve(answer);
    } catch (const host::FileError&) {
        return ui::RefusedName{ui::NameRefusal::DriveLetter, answer};
    }
    // An existing result is never overwritten, and nothing else that stands at a result's name
    // (a folder, a link) can be replaced by one: both are refused now, not after the whole run
    // at the save. The name is shown as it is on the disk.
    const std::string folder = answer.substr(0, answer.find_last_of('/') + 1);
    for (const char* extension : {".BLD", ".PLT"}) {
        if (files.NameTaken(answer + extension)) {
            const std::string found = files.Resolve(answer + extension);
            return ui::RefusedName{
                ui::NameRefusal::ResultExists,
                folder + host::ProgramName(found.substr(found.find_last_of('/') + 1))};
        }
    }
    // Only now, not after the whole run at the save.
    if (!host::ParentIsDirectory(resolved)) {
        return ui::RefusedName{ui::NameRefusal::FolderMissing, folder};
    }
    return std::nullopt;
}

void ShowRefusal(host::Machine& m, const ui::RefusedName& refused) {
    ui::PrintCentred(m, "Name refused: " + ui::RefusalReason(refused) + ".", RefusalRow, 12);
}

}  // namespace

Step AskOutputName(host::Machine& m, const host::DosFiles& files, ui::Source& source,
                   const ui::WorkDisk& disk, ui::RunParameters& run, ui::RefusalLog& refusals,
                   bool forWorkImage) {
    if (forWorkImage) {
        source.Format = ui::SourceFormat::WorkImage;
        source.ImportedName = formats::work_file::Raw;
        source.Path = formats::work_file::RawOn(disk.Path);
        source.Dir = disk.Path;
    }
    ui::ClearBand(m, 9, 22);
    const std::string& shown = source.Kind == 'T' ? source.ImportedName : source.ChosenName;
    ui::PrintCentred(m, "Selected File: " + ui::UpperCased(shown), 10, 2);
    ui::PrintCentred(m, "Output filename (NO extension, path is optional)", 13, 2);
    bool refusalShown = false;
    for (;;) {
        m.SetColour(2);
        ui::PrintAt(m, 16, 22, "Filename:" + std::string(28, '_'));
        m.SetColour(15);
        m.Locate(16, 22);
        m.SetCursorShape(0, 14);
        m.SetCursorVisible(true);
        m.Print("FILEname:");
        const std::string answer = ui::ReadPathLine(m, [&] {
            if (refusalShown) ui::ClearBand(m, RefusalRow, RefusalRow);
            refusalShown = false;
        });
        if (const auto refused = RefusalOf(files, answer)) {
            m.Beep();
            ShowRefusal(m, *refused);
            refusalShown = true;
            ui::Record(refusals, *refused);
            continue;
        }
        m.Locate(1, 1);
        m.SetCursorVisible(false);
        run.OutputName = answer;
        return Step::LoadSourcePalette;
    }
}

}  // namespace steps
