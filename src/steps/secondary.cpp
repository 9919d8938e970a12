#include "steps/secondary.h"

#include <chrono>
#include <span>
#include <string>

#include "engine/colour_engine.h"
#include "formats/memory_image.h"
#include "steps/generation_pass.h"
#include "ui/text_screen.h"
#include "ui/work_disk.h"

namespace steps {

namespace {

constexpr char RasterName[] = "MVGASCRN.RAW";
constexpr char PaletteName[] = "MVGASCRN.PLT";
constexpr int PaletteBytes = 768;
// A secondary rendering is watched for about three seconds, whatever its number of rows.
constexpr std::chrono::microseconds RenderingTime{3'000'000};

void ShowSecondaryMenu(host::Machine& m) {
    m.SetMode(host::VideoMode::Text);
    ui::ShowTitleScreen(m);
    ui::ClearBand(m, 9, 22);
    ui::PrintCentred(m, "Secondary MVGA/SVGA Processing Options", 10, 10);
    ui::PrintCentred(m, "[A] - MVGA 320x400x256", 12, 15);
    ui::PrintCentred(m, "[B] - MVGA 360x480x256", 13, 15);
    ui::PrintCentred(m, "[C] - SVGA 640x350x256", 14, 15);
    ui::PrintCentred(m, "[D] - SVGA 640x400x256", 15, 15);
    ui::PrintCentred(m, "[E] - SVGA 640x480x256", 16, 15);
    ui::PrintCentred(m, "[F] - SVGA 800x600x256", 17, 15);
    ui::PrintCentred(m, "[Q]uit                ", 19, 10);
}

// Entry x is the first source column of output column x; the last entry is ImageWidth itself.
void FillColumnTable(const ui::Source& source, ColourRun& colour, int lastColumn) {
    const long width = source.ImageWidth;
    for (int x = 0; x <= lastColumn; ++x) {
        colour.ColumnTable[x] = static_cast<std::int16_t>(width * x / lastColumn);
    }
}

void SavePalette(host::DosFiles& files, const ui::RunParameters& run, ui::PictureBuffers& buffers,
                 const ColourRun& colour) {
    auto& buffer = buffers.PaletteBuffer;
    engine::StorePaletteTables(colour.Engine,
                               std::span<std::uint8_t, PaletteBytes>(buffer.data(), PaletteBytes));
    // The viewer wants a white entry 255 unless the picture itself uses it.
    if (run.LastIndex < 255) {
        buffer[765] = 63;
        buffer[766] = 63;
        buffer[767] = 63;
    }
    formats::SaveMemoryImage(files, PaletteName, 0, 0, std::span<const std::uint8_t>(buffer));
}

}  // namespace

std::optional<SecondaryMode> SecondaryModeFor(host::Key key) {
    const host::Key upper = key.Upper();
    if (upper.Is('A')) return SecondaryMode{319, 399};
    if (upper.Is('B')) return SecondaryMode{359, 479};
    if (upper.Is('C')) return SecondaryMode{639, 349};
    if (upper.Is('D')) return SecondaryMode{639, 399};
    if (upper.Is('E')) return SecondaryMode{639, 479};
    if (upper.Is('F')) return SecondaryMode{799, 599};
    return std::nullopt;
}

steps::Step SecondaryMenu(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                          const ui::Source& source, ui::WorkDisk& disk, ui::RunParameters& run,
                          ui::PictureBuffers& buffers, ui::RunReport& report, ColourRun& colour) {
    for (;;) {
        ShowSecondaryMenu(m);
        const host::Key key = m.WaitKey().Upper();
        if (key.Is('Q')) return steps::Step::Quit;
        const auto mode = SecondaryModeFor(key);
        if (!mode) {
            m.Beep();
            continue;
        }
        disk.RequiredBytes =
            static_cast<float>(mode->LastColumn + 1) * static_cast<float>(mode->LastRow + 1);
        ui::CheckWorkDiskSpace(files, disk);
        if (SecondaryRun(m, files, display, source, run, buffers, report, colour, *mode))
            return steps::Step::Quit;
    }
}

bool SecondaryRun(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                  const ui::Source& source, ui::RunParameters& run, ui::PictureBuffers& buffers,
                  ui::RunReport& report, ColourRun& colour, SecondaryMode mode) {
    ui::ClearBand(m, 9, 22);
    run.SecondaryStarted = true;
    ui::ShowBoxedMessage(m, std::string(42, ' '), 14, 2);

    const int lastColumn = mode.LastColumn;
    FillColumnTable(source, colour, lastColumn);
    engine::LoadColumnTable(colour.Engine, colour.ColumnTable, source.ImageWidth);
    // Bytes past the stored row must read as colour 0, whatever used the buffer before.
    steps::ClearLineWindow(buffers);

    run.SourceHandle = files.OpenOrRaiseByDosCode(source.Path, host::OpenMode::Read);
    run.LinesDone = 0;
    // The palette of an earlier rendering must not stand beside a raster this run may leave
    // unfinished: it would pass for a complete pair.
    if (files.FileExists(PaletteName)) files.Delete(PaletteName);
    const int rasterHandle = files.CreateOrRaiseByDosCode(RasterName);

    const int outputRows = mode.LastRow + 1;
    const int outputWidth = lastColumn + 1;
    // At the source's own width the last block would start past the row: that pixel is not
    // converted but repeats its left neighbour.
    const int computedWidth = source.ImageWidth == outputWidth ? lastColumn : outputWidth;
    std::uint8_t* row = buffers.ImageBuffer.data();

    ui::Abort abort = ui::Abort::No;
    for (int y = 0; y < outputRows; ++y) {
        steps::ReadLineWindow(files, source, run, buffers,
                              steps::SourceRecordFor(source, run, y, outputRows));
        run.LastIndex = engine::ProcessSpan(colour.Engine, run.LastIndex, run.MatchCutoff,
                                            ui::PixelsPerBlock(run.Matrix),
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
    files.Close(rasterHandle);
    if (abort == ui::Abort::Confirmed) return false;

    SavePalette(files, run, buffers, colour);
    report.Written.push_back({RasterName, PaletteName, outputWidth, outputRows, 0});
    return true;
}

}  // namespace steps
