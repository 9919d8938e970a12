#include "steps/generation_pass.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/colour_engine.h"
#include "ui/number_format.h"
#include "ui/text_screen.h"

namespace steps {

using ui::FormatField;
using ui::FormatNumber;

namespace {
// The four passes of a 320x200 run are watched for about two seconds, row by row.
constexpr int OutputRows = host::Machine::LinearHeight;
constexpr auto RunRowShare = std::chrono::microseconds(2'000'000) / OutputRows;
}  // namespace

void ClearLineWindow(ui::PictureBuffers& buffers) {
    std::memset(buffers.LineBuffer.data(), 0, engine::LineWindowBytes);
}

void SetOutputColumns(const ui::Source& source, ColourRun& colour, int columns, int divisor) {
    if (columns < 0 || static_cast<std::size_t>(columns) > colour.ColumnTable.size() ||
        divisor < 1) {
        throw std::length_error(std::to_string(columns) + " output columns over " +
                                std::to_string(divisor) + ", room for " +
                                std::to_string(colour.ColumnTable.size()));
    }
    const long width = source.ImageWidth;
    for (int x = 0; x < columns; ++x) {
        colour.ColumnTable[static_cast<std::size_t>(x)] =
            static_cast<std::int16_t>(width * x / divisor);
    }
    colour.Engine.LoadColumnTable(colour.ColumnTable, source.ImageWidth);
}

void SeekRecord(host::DosFiles& files, int handle, std::uint16_t recordLength,
                std::uint16_t recordNumber) {
    const auto index = static_cast<std::uint16_t>(recordNumber - 1);  // record 0 wraps to 65535
    files.Seek(handle, static_cast<std::uint32_t>(index) * recordLength);
}

void ReadLineWindow(host::DosFiles& files, const ui::Source& source, const ui::RunParameters& run,
                    ui::PictureBuffers& buffers, int record) {
    const int rowLength = source.RowLength;
    SeekRecord(files, run.SourceHandle, static_cast<std::uint16_t>(rowLength),
               static_cast<std::uint16_t>(record));
    std::uint8_t* const window = buffers.LineBuffer.data();
    for (int slot = 0; slot < 3; ++slot) {
        std::uint8_t* const into = window + slot * engine::LineSlotStride;
        // The first row of a window is always inside the picture (records start at 1 and stop
        // short of the stored rows). A row past the picture's last reads the last row again, as
        // a column past the last one does: a picture lower than a block is not averaged with
        // colour 0. Rows between the stored rows and the picture's height are read as the
        // raster holds them.
        const int lastSlot = source.ImageHeight - record;
        if (slot > lastSlot) {
            std::memcpy(into, window + lastSlot * engine::LineSlotStride,
                        static_cast<std::size_t>(rowLength));
            continue;
        }
        files.Read(run.SourceHandle, into, static_cast<std::size_t>(rowLength));
    }
}

int SourceRecordFor(const ui::Source& source, const ui::RunParameters& run, int outputRow,
                    int outputRows) {
    const int rowCount = source.RowCount;
    int n = ui::RoundHalfEven(static_cast<double>(source.ImageHeight) * outputRow / outputRows);
    if (n >= rowCount) n = rowCount - (engine::BlockSide(run.Matrix) - 1);
    // Pictures lower than a block start at their first row rather than before it.
    if (n < 1) n = 1;
    return n;
}

std::string ProgressLine(const ui::RunParameters& run, int linesToGo) {
    return run.TypeLabel + "Cut:" + FormatField(run.MatchCutoff, 2) +
           " Colors:" + FormatField(run.LastIndex, 3) + " Lines to Go:" + FormatField(linesToGo, 3);
}

ui::Abort GenerationPass(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                         const ui::Source& source, ui::RunParameters& run,
                         ui::PictureBuffers& buffers, ColourRun& colour, int start, int step) {
    const bool onScreen = !display.NoVga;
    std::uint8_t* dest = onScreen ? m.Linear() : buffers.ImageBuffer.data();
    // On the visible screen a new colour must show from its first pixel on.
    const engine::ColourAdded toRegister = [&m](int index, std::uint8_t red, std::uint8_t green,
                                                std::uint8_t blue) {
        m.SetDac(index, host::Rgb6{red, green, blue});
    };
    const engine::ColourAdded nowhere;
    for (int y = start; y < OutputRows; y += step) {
        ReadLineWindow(files, source, run, buffers, SourceRecordFor(source, run, y, OutputRows));
        run.LastIndex =
            ProcessLine(colour.Engine, run.LastIndex, run.MatchCutoff, run.Matrix,
                        buffers.LineBuffer.data(), dest, y, onScreen ? toRegister : nowhere);
        if (!onScreen) {
            ui::PrintAt(m, 14, 19, ProgressLine(run, OutputRows - run.LinesDone));
            ++run.LinesDone;
        }
        m.PaceWork(RunRowShare);
        const auto key = m.PollKey();
        if (key && key->Is(static_cast<char>(host::keys::Esc))) {
            if (AbortPrompt(m, display, run, buffers) == ui::Abort::Confirmed)
                return ui::Abort::Confirmed;
        }
    }
    return ui::Abort::No;
}

ui::Abort AbortPrompt(host::Machine& m, const ui::Display& display, const ui::RunParameters& run,
                      ui::PictureBuffers& buffers) {
    const bool overPicture = !display.NoVga && !run.SecondaryStarted;
    host::Key key;
    if (overPicture) {
        std::memcpy(buffers.ImageBuffer.data(), m.Linear(), host::Machine::LinearSize);
        m.SetColour(run.PromptColour);
        ui::PrintAt(m, 1, 1,
                    run.TypeLabel + "Cut:" + FormatField(run.MatchCutoff, 2) +
                        " Colors:" + FormatField(run.LastIndex, 3) + " Abort [Y/n]");
        key = m.WaitKey();
        m.LoadLinear(buffers.ImageBuffer.data());
    } else {
        ui::ClearBand(m, 9, 22);
        ui::ShowBoxedMessage(m,
                             run.TypeLabel + "Cut:" + FormatNumber(run.MatchCutoff) +
                                 " Colors:" + FormatNumber(run.LastIndex) + "  ABORT ? [Y/n] ",
                             14, 15);
        key = m.WaitKey();
        ui::ClearBand(m, 9, 22);
        ui::ShowBoxedMessage(m, std::string(42, ' '), 14, 2);
    }
    return key.Upper().Is('Y') ? ui::Abort::Confirmed : ui::Abort::No;
}

}  // namespace steps
