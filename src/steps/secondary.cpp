#include "steps/secondary.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "engine/colour_engine.h"
#include "formats/memory_image.h"
#include "steps/generation_pass.h"
#include "ui/display_primitives.h"
#include "ui/shared_folders.h"
#include "ui/text_screen.h"
#include "ui/work_disk.h"

namespace steps {

namespace {

constexpr char RasterName[] = "MVGASCRN.RAW";
constexpr char PaletteName[] = "MVGASCRN.PLT";
// Where the pair goes.
constexpr std::string_view OutputFolder = ui::CurrentFolder;
constexpr int PaletteBytes = 768;
// A secondary rendering is watched for about three seconds, whatever its number of rows.
constexpr std::chrono::microseconds RenderingTime{3'000'000};

// The renderings from row 12, one a row, the quit line after a blank row.
constexpr int FirstRenderingRow = 12;
constexpr int QuitRow = FirstRenderingRow + static_cast<int>(formats::Renderings.size()) + 1;
static_assert(QuitRow <= 22, "the menu's lines must fit the work band");

// "[A] - MVGA 320x400x256": key, family, width x height x colours.
std::string MenuLine(const formats::Rendering& rendering) {
    return std::string("[") + rendering.Key + "] - " + std::string(rendering.Label) + " " +
           std::to_string(rendering.Width) + "x" + std::to_string(rendering.Height) + "x256";
}

void ShowSecondaryMenu(host::Machine& m) {
    m.SetMode(host::VideoMode::Text);
    ui::ShowTitleScreen(m);
    ui::ClearBand(m, 9, 22);
    ui::PrintCentred(m, "Secondary MVGA/SVGA Processing Options", 10, 10);
    int row = FirstRenderingRow;
    for (const formats::Rendering& rendering : formats::Renderings) {
        ui::PrintCentred(m, MenuLine(rendering), row++, 15);
    }
    ui::PrintCentred(m, "[Q]uit                ", QuitRow, 10);
}

// The finished raster and its palette take the place of the earlier pair. The earlier palette
// goes first: a kill between the three steps leaves a raster without a palette (no pair), never
// one rendering's raster beside another's palette.
void PutPairInPlace(host::DosFiles& files, int rasterHandle, const ui::RunParameters& run,
                    ui::PictureBuffers& buffers, const ColourRun& colour) {
    auto& buffer = buffers.PaletteBuffer;
    colour.Engine.StorePaletteTables(
        std::span<std::uint8_t, PaletteBytes>(buffer.data(), PaletteBytes));
    // The viewer wants a white entry 255 unless the picture itself uses it.
    if (run.LastIndex < 255) ui::SetLastEntryWhite(buffer);
    const int paletteHandle = files.CreateStaged(PaletteName, host::Placement::Replace);
    formats::WriteMemoryImage(files, paletteHandle, 0, 0, std::span<const std::uint8_t>(buffer));
    files.DeleteMatching(OutputFolder, PaletteName);
    files.PutInPlace(rasterHandle);
    files.PutInPlace(paletteHandle);
}

}  // namespace

const formats::Rendering* SecondaryModeFor(host::Key key) {
    if (key.Extended) return nullptr;
    return formats::RenderingFor(static_cast<char>(key.Code));
}

steps::Step SecondaryMenu(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                          const ui::Source& source, ui::RunParameters& run,
                          ui::PictureBuffers& buffers, ui::RunReport& report, ColourRun& colour) {
    for (;;) {
        ShowSecondaryMenu(m);
        const host::Key key = m.WaitKey().Upper();
        if (key.Is('Q')) return steps::Step::Quit;
        const formats::Rendering* rendering = SecondaryModeFor(key);
        if (rendering == nullptr) {
            m.Beep();
            continue;
        }
        // Another HUEWARP rendering here would write the same pair; the room is that of the
        // folder the raster goes to.
        ui::LockFolders(files, {OutputFolder});
        ui::CheckFreeSpace(
            files, std::string(OutputFolder),
            static_cast<float>(rendering->Width) * static_cast<float>(rendering->Height));
        if (SecondaryRun(m, files, display, source, run, buffers, report, colour, *rendering))
            return steps::Step::Quit;
    }
}

bool SecondaryRun(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                  const ui::Source& source, ui::RunParameters& run, ui::PictureBuffers& buffers,
                  ui::RunReport& report, ColourRun& colour, const formats::Rendering& rendering) {
    ui::ClearBand(m, 9, 22);
    run.SecondaryStarted = true;
    ui::ShowBoxedMessage(m, std::string(42, ' '), 14, 2);

    const int outputWidth = rendering.Width;
    const int outputRows = rendering.Height;
    // The last output column starts at the picture's width itself.
    steps::SetOutputColumns(source, colour, outputWidth, outputWidth - 1);
    // Bytes past the stored row must read as colour 0, whatever used the buffer before.
    steps::ClearLineWindow(buffers);

    run.SourceHandle = files.OpenOrRaiseByDosCode(source.Path, host::OpenMode::Read);
    run.LinesDone = 0;
    // The rows go to a hidden file: the earlier pair stays whole until this one is.
    const int rasterHandle = files.CreateStaged(RasterName, host::Placement::Replace);

    // At the source's own width the last block would start past the row: that pixel is not
    // converted but repeats its left neighbour.
    const int computedWidth = source.ImageWidth == outputWidth ? outputWidth - 1 : outputWidth;
    std::uint8_t* row = buffers.ImageBuffer.data();

    ui::Abort abort = ui::Abort::No;
    for (int y = 0; y < outputRows; ++y) {
        steps::ReadLineWindow(files, source, run, buffers,
                              steps::SourceRecordFor(source, run, y, outputRows));
        run.LastIndex =
            engine::ProcessSpan(colour.Engine, run.LastIndex, run.MatchCutoff, run.Matrix,
                                buffers.LineBuffer.data(), row, computedWidth);
        if (computedWidth < outputWidth) row[computedWidth] = row[computedWidth - 1];

        m.SetColour(10);
        ui::PrintAt(m, 14, 19, steps::ProgressLine(run, outputRows - run.LinesDone));
        ++run.LinesDone;

        files.Write(rasterHandle, row, static_cast<std::size_t>(outputWidth));

        m.PaceWork(RenderingTime / outputRows);
        const auto key = m.PollKey();
        if (key && key->Is(static_cast<char>(host::keys::Esc))) {
            abort = steps::AbortPrompt(m, display, run, buffers);
            if (abort == ui::Abort::Confirmed) break;
        }
    }

    files.Close(run.SourceHandle);
    if (abort == ui::Abort::Confirmed) {
        files.Close(rasterHandle);  // the unfinished rows go with their hidden file
        return false;
    }
    PutPairInPlace(files, rasterHandle, run, buffers, colour);
    report.Written.push_back({RasterName, PaletteName, outputWidth, outputRows, 0});
    return true;
}

}  // namespace steps
