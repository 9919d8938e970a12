#include "steps/generation_run.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "engine/colour_engine.h"
#include "steps/generation_pass.h"
#include "steps/palette_editor.h"
#include "steps/save_result.h"
#include "steps/source_preview.h"
#include "ui/display_primitives.h"
#include "ui/number_format.h"
#include "ui/text_screen.h"

namespace steps {

namespace {

constexpr char CutoffPrompt[] = "Match Cutoff   (01-99) -> ";
constexpr char CutoffShown[] = "Match Cutoff   (01-99) ->";
constexpr char MatrixPrompt[] = "Matrix [A]-2x2 [B]-3x3 -> ";
constexpr int PromptCol = 27;
constexpr int ReservedGrey = 48;

int SourceColoursOf(const ui::Source& source) {
    return std::clamp(source.Colours, 1, 16);
}

std::span<std::uint8_t, 768> DacTable(ui::PictureBuffers& buffers) {
    return std::span<std::uint8_t, 768>(buffers.DacImage.data(), 768);
}

// Step 1: the run's palette is the source palette as it stands (edited by an earlier palette
// step), and no file of the import stays open.
void PrepareDacImage(host::DosFiles& files, const ui::Source& source, ui::PictureBuffers& buffers) {
    for (int i = 0; i < SourceColoursOf(source); ++i) {
        buffers.DacImage[3 * i] = static_cast<std::uint8_t>(source.Palette[i].Red & 0xFF);
        buffers.DacImage[3 * i + 1] = static_cast<std::uint8_t>(source.Palette[i].Green & 0xFF);
        buffers.DacImage[3 * i + 2] = static_cast<std::uint8_t>(source.Palette[i].Blue & 0xFF);
    }
    files.CloseAll();
}

// Rewrites a prompt line with the value in force. Blanks cover whatever the answer typed there
// reached beyond it, so "250" never shows as "990".
void ShowAnswer(host::Machine& m, int row, const std::string& shown, std::size_t promptLength,
                std::size_t typedLength) {
    const std::size_t reach = promptLength + typedLength;
    const std::size_t pad = reach > shown.size() ? reach - shown.size() : 0;
    m.SetColour(15);
    ui::PrintAt(m, row, PromptCol, shown + std::string(pad, ' '));
}

// Step 2. False when the user leaves with Esc.
bool AskParameters(host::Machine& m, ui::RunParameters& run) {
    for (;;) {
        m.SetMode(host::VideoMode::Text);
        ui::ShowTitleScreen(m);
        ui::ClearBand(m, 9, 22);
        ui::PrintCentred(m, "Color Generation Parameters", 11, 2);

        m.SetColour(10);
        ui::PrintAt(m, 14, PromptCol, CutoffPrompt);
        const std::string cutoffTyped = m.ReadLine();
        run.MatchCutoff = CorrectedCutoff(ui::ParseWholeNumber(cutoffTyped));
        ShowAnswer(m, 14, CutoffShown + ui::FormatNumber(run.MatchCutoff), sizeof CutoffPrompt - 1,
                   cutoffTyped.size());

        m.SetColour(10);
        ui::PrintAt(m, 15, PromptCol, MatrixPrompt);
        const std::string matrixTyped = m.ReadLine();
        const std::string answer = MatrixAnswer(matrixTyped);
        run.Matrix = answer == "B" ? engine::BlockSize::ThreeByThree : engine::BlockSize::TwoByTwo;
        ShowAnswer(m, 15, MatrixPrompt + answer, sizeof MatrixPrompt - 1, matrixTyped.size());

        ui::PrintCentred(m, "Correct? [Y/n] or [Esc]", 17, 10);
        const host::Key key = m.WaitKey().Upper();
        if (key.Is(static_cast<char>(host::keys::Esc))) return false;
        if (key.Is('Y')) return true;
        m.Beep();
    }
}

// Step 3, under the preview trap: the source on the 640x480 screen and the palette editor. A
// failure inside ends the step as if it had finished; what was not yet read back keeps the
// palette of step 1.
void PaletteStep(host::Machine& m, host::DosFiles& files, ui::Source& source,
                 ui::PictureBuffers& buffers) {
    try {
        if (!m.SetMode(host::VideoMode::Planar640x480)) return;
        m.ClearScreen();
        const int colours = SourceColoursOf(source);
        for (int i = 0; i < colours; ++i) {
            ui::SetDacRegister(m, i, source.Palette[i].Red, source.Palette[i].Green,
                               source.Palette[i].Blue);
        }
        for (int i = colours; i < 16; ++i) {
            ui::SetDacRegister(m, i, ReservedGrey, ReservedGrey, ReservedGrey);
        }
        steps::PreviewSource(m, files, source, buffers);
        steps::PaletteEditor(m);
        for (int i = 0; i < 16; ++i) {
            int red = 0, green = 0, blue = 0;
            ui::GetDacRegister(m, i, red, green, blue);
            buffers.DacImage[3 * i] = static_cast<std::uint8_t>(red);
            buffers.DacImage[3 * i + 1] = static_cast<std::uint8_t>(green);
            buffers.DacImage[3 * i + 2] = static_cast<std::uint8_t>(blue);
            source.Palette[i].Red = red;
            source.Palette[i].Green = green;
            source.Palette[i].Blue = blue;
        }
    } catch (const host::FileError&) {
        // The preview trap: the run goes on with the 256-colour set-up.
    }
}

// Step 4: working palette, column table and destination.
void SetUpRun(host::Machine& m, const ui::Display& display, const ui::Source& source,
              ui::RunParameters& run, ui::PictureBuffers& buffers, ColourRun& colour) {
    if (!display.NoVga) {
        m.SetMode(host::VideoMode::Linear320x200);
        m.ClearScreen();
        ui::SetDacTable(m, DacTable(buffers));
    }
    ChoosePromptColour(source, run);
    run.LastIndex = StartingLastIndex(SourceColoursOf(source));
    colour.Engine.LoadPaletteTables(DacTable(buffers));
    SetOutputColumns(source, colour, host::Machine::LinearWidth, host::Machine::LinearWidth);
    if (!display.NoVga) {
        m.ClearScreen();
    } else {
        ui::ClearBand(m, 9, 22);
        ui::ShowBoxedMessage(m, std::string(42, ' '), 14, 2);
    }
}

// Step 5. False when an abort was confirmed.
bool RunPasses(host::Machine& m, host::DosFiles& files, const ui::Display& display,
               const ui::Source& source, ui::RunParameters& run, ui::PictureBuffers& buffers,
               ColourRun& colour) {
    run.TypeLabel = run.Matrix == engine::BlockSize::TwoByTwo ? "Type:2x2 " : "Type:3x3 ";
    run.SourceHandle = files.OpenOrRaiseByDosCode(source.Path, host::OpenMode::Read);
    run.LinesDone = 0;
    // Bytes of a slot past the stored row read as colour 0 in every run, whatever the preview
    // or an earlier run left there.
    ClearLineWindow(buffers);
    constexpr struct { int start, step; } Passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    ui::Abort abort = ui::Abort::No;
    for (const auto& pass : Passes) {
        abort =
            GenerationPass(m, files, display, source, run, buffers, colour, pass.start, pass.step);
        if (abort == ui::Abort::Confirmed) break;
    }
    files.Close(run.SourceHandle);
    return abort == ui::Abort::No;
}

// Step 6 with the picture on the screen: the colour count over the picture, which is restored
// afterwards. False when the result is refused.
bool AcceptResult(host::Machine& m, const ui::RunParameters& run, ui::PictureBuffers& buffers) {
    std::memcpy(buffers.ImageBuffer.data(), m.Linear(), host::Machine::LinearSize);
    m.SetColour(run.PromptColour);
    ui::PrintAt(m, 1, 1, ui::FormatField(run.LastIndex, 3) + " Colors Used.  Save and Exit [Y/n]");
    const host::Key key = m.WaitKey();
    m.LoadLinear(buffers.ImageBuffer.data());
    return !key.Upper().Is('N');
}

}  // namespace

int CorrectedCutoff(long typed) {
    if (typed < 1) typed = 40;
    if (typed > 99) typed = 99;
    return static_cast<int>(typed);
}

std::string MatrixAnswer(std::string_view typed) {
    return typed == "B" || typed == "b" ? "B" : "A";
}

void ChoosePromptColour(const ui::Source& source, ui::RunParameters& run) {
    const int colours = SourceColoursOf(source);
    auto brightness = [&](int i) {
        return source.Palette[i].Red + source.Palette[i].Green + source.Palette[i].Blue;
    };
    int brightest = 0;
    for (int i = colours - 1; i >= 0; --i) {
        if (brightness(i) > brightest) {
            brightest = brightness(i);
            run.PromptColour = i;
        }
    }
    // On a light two-colour picture the prompt goes to the reserved entry.
    if (colours == 2 && brightness(0) > 150) run.PromptColour = 2;
}

int StartingLastIndex(int sourceColours) {
    return sourceColours < 16 ? sourceColours : sourceColours - 1;
}

steps::Step GenerationRun(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                          ui::Source& source, ui::RunParameters& run, ui::PictureBuffers& buffers,
                          ui::RunReport& report, ColourRun& colour) {
    for (;;) {
        PrepareDacImage(files, source, buffers);
        if (!AskParameters(m, run)) return steps::Step::MainMenu;
        if (!display.NoVga) PaletteStep(m, files, source, buffers);
        SetUpRun(m, display, source, run, buffers, colour);
        if (!RunPasses(m, files, display, source, run, buffers, colour)) continue;
        if (!display.NoVga && !AcceptResult(m, run, buffers)) continue;
        SaveResult(m, files, display, run, buffers, report, colour);
        return steps::Step::SecondaryMenu;
    }
}

}  // namespace steps
