#include "steps/generation_run.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "engine/colour_engine.h"
#include "steps/capture_import.h"
#include "steps/generation_pass.h"
#include "steps/palette_editor.h"
#include "steps/save_result.h"
#include "ui/display_primitives.h"
#include "ui/number_format.h"
#include "ui/text_screen.h"

namespace steps {

namespace {

using ui::Session;

constexpr char CutoffPrompt[] = "Match Cutoff   (01-99) -> ";
constexpr char CutoffShown[] = "Match Cutoff   (01-99) ->";
constexpr char MatrixPrompt[] = "Matrix [A]-2x2 [B]-3x3 -> ";
constexpr int PromptCol = 27;
constexpr int ReservedGrey = 48;

int SourceColoursOf(const Session& session) {
    return std::clamp(session.state.SourceColours, 1, 16);
}

std::span<std::uint8_t, 768> DacTable(Session& session) {
    return std::span<std::uint8_t, 768>(session.DacImage.data(), 768);
}

// Step 1: the run's palette is the source palette as it stands (edited by an earlier palette
// step), and no file of the import stays open.
void PrepareDacImage(Session& session) {
    for (int i = 0; i < SourceColoursOf(session); ++i) {
        session.DacImage[3 * i] = static_cast<std::uint8_t>(session.SourcePalette[i].Red & 0xFF);
        session.DacImage[3 * i + 1] =
            static_cast<std::uint8_t>(session.SourcePalette[i].Green & 0xFF);
        session.DacImage[3 * i + 2] =
            static_cast<std::uint8_t>(session.SourcePalette[i].Blue & 0xFF);
    }
    session.files.CloseAll();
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
bool AskParameters(Session& session) {
    host::Machine& m = session.machine;
    ui::RunState& run = session.run;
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
        run.Matrix = answer == "B" ? ui::BlockSize::ThreeByThree : ui::BlockSize::TwoByTwo;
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
void PaletteStep(Session& session) {
    host::Machine& m = session.machine;
    try {
        if (!m.SetMode(host::VideoMode::Planar640x480)) return;
        m.ClearScreen();
        const int colours = SourceColoursOf(session);
        for (int i = 0; i < colours; ++i) {
            ui::SetDacRegister(m, i, session.SourcePalette[i].Red, session.SourcePalette[i].Green,
                               session.SourcePalette[i].Blue);
        }
        for (int i = colours; i < 16; ++i) {
            ui::SetDacRegister(m, i, ReservedGrey, ReservedGrey, ReservedGrey);
        }
        steps::PreviewSource(session);
        steps::PaletteEditor(session);
        for (int i = 0; i < 16; ++i) {
            int red = 0, green = 0, blue = 0;
            ui::GetDacRegister(m, i, red, green, blue);
            session.DacImage[3 * i] = static_cast<std::uint8_t>(red);
            session.DacImage[3 * i + 1] = static_cast<std::uint8_t>(green);
            session.DacImage[3 * i + 2] = static_cast<std::uint8_t>(blue);
            session.SourcePalette[i].Red = red;
            session.SourcePalette[i].Green = green;
            session.SourcePalette[i].Blue = blue;
        }
    } catch (const host::FileError&) {
        // The preview trap: the run goes on with the 256-colour set-up.
    }
}

// Step 4: working palette, column table and destination.
void SetUpRun(Session& session, ColourRun& colour) {
    host::Machine& m = session.machine;
    ui::RunState& run = session.run;
    if (!session.state.NoVga) {
        m.SetMode(host::VideoMode::Linear320x200);
        m.ClearScreen();
        ui::SetDacTable(m, DacTable(session));
    }
    ChoosePromptColour(session);
    run.LastIndex = StartingLastIndex(SourceColoursOf(session));
    LoadPaletteTables(colour.Engine, DacTable(session));
    const long width = session.state.ImageWidth;
    for (int x = 0; x < 320; ++x)
        colour.ColumnTable[x] = static_cast<std::int16_t>(width * x / 320);
    LoadColumnTable(colour.Engine, colour.ColumnTable, session.state.ImageWidth);
    if (!session.state.NoVga) {
        m.ClearScreen();
    } else {
        ui::ClearBand(m, 9, 22);
        ui::ShowBoxedMessage(m, std::string(42, ' '), 14, 2);
    }
}

// Step 5. False when an abort was confirmed.
bool RunPasses(Session& session, ColourRun& colour) {
    ui::RunState& run = session.run;
    run.TypeLabel = run.Matrix == ui::BlockSize::TwoByTwo ? "Type:2x2 " : "Type:3x3 ";
    run.SourceHandle = session.files.OpenOrRaise(session.state.SourcePath, host::OpenMode::Read);
    run.LinesDone = 0;
    // Bytes of a slot past the stored row read as colour 0 in every run, whatever the preview
    // or an earlier run left there.
    ClearLineWindow(session);
    constexpr struct { int start, step; } Passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    ui::Abort abort = ui::Abort::No;
    for (const auto& pass : Passes) {
        abort = GenerationPass(session, colour, pass.start, pass.step);
        if (abort == ui::Abort::Confirmed) break;
    }
    session.files.Close(run.SourceHandle);
    return abort == ui::Abort::No;
}

// Step 6 with the picture on the screen: the colour count over the picture, which is restored
// afterwards. False when the result is refused.
bool AcceptResult(Session& session) {
    host::Machine& m = session.machine;
    std::memcpy(session.ImageBuffer.data(), m.Linear(), host::Machine::LinearSize);
    m.SetColour(session.run.PromptColour);
    ui::PrintAt(m, 1, 1,
                ui::FormatField(session.run.LastIndex, 3) + " Colors Used.  Save and Exit [Y/n]");
    const host::Key key = m.WaitKey();
    m.LoadLinear(session.ImageBuffer.data());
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

void ChoosePromptColour(Session& session) {
    const int colours = SourceColoursOf(session);
    auto brightness = [&](int i) {
        return session.SourcePalette[i].Red + session.SourcePalette[i].Green +
               session.SourcePalette[i].Blue;
    };
    int brightest = 0;
    for (int i = colours - 1; i >= 0; --i) {
        if (brightness(i) > brightest) {
            brightest = brightness(i);
            session.run.PromptColour = i;
        }
    }
    // On a light two-colour picture the prompt goes to the reserved entry.
    if (colours == 2 && brightness(0) > 150) session.run.PromptColour = 2;
}

int StartingLastIndex(int sourceColours) {
    return sourceColours < 16 ? sourceColours : sourceColours - 1;
}

steps::Step GenerationRun(Session& session, ColourRun& colour) {
    for (;;) {
        PrepareDacImage(session);
        if (!AskParameters(session)) return steps::Step::MainMenu;
        if (!session.state.NoVga) PaletteStep(session);
        SetUpRun(session, colour);
        if (!RunPasses(session, colour)) continue;
        if (!session.state.NoVga && !AcceptResult(session)) continue;
        SaveResult(session, colour);
        return steps::Step::SecondaryMenu;
    }
}

}  // namespace steps
