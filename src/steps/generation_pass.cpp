#include "steps/generation_pass.h"

#include <chrono>
#include <cstring>

#include "engine/colour_engine.h"
#include "ui/number_format.h"
#include "ui/text_screen.h"

namespace steps {

using ui::FormatField;
using ui::FormatNumber;

namespace {
// The four passes of a 320x200 run are watched for about two seconds, row by row.
constexpr auto RunRowShare = std::chrono::microseconds(2'000'000) / 200;
}  // namespace

void ClearLineWindow(ui::Session& session) {
    std::memset(session.LineBuffer.data(), 0, engine::LineWindowBytes);
}

void SeekRecord(host::DosFiles& files, int handle, std::uint16_t recordLength,
                std::uint16_t recordNumber) {
    const auto index = static_cast<std::uint16_t>(recordNumber - 1);  // record 0 wraps to 65535
    files.Seek(handle, static_cast<std::uint32_t>(index) * recordLength);
}

void ReadLineWindow(ui::Session& session, int record) {
    const int rowLength = session.state.RowLength;
    SeekRecord(session.files, session.run.SourceHandle, static_cast<std::uint16_t>(rowLength),
               static_cast<std::uint16_t>(record));
    for (int slot = 0; slot < 3; ++slot) {
        session.files.Read(session.run.SourceHandle,
                           session.LineBuffer.data() + slot * engine::LineSlotStride,
                           static_cast<std::size_t>(rowLength));
    }
}

int SourceRecordFor(const ui::Session& session, int outputRow, int outputRows) {
    const int rowCount = session.state.RowCount;
    int n =
        ui::RoundHalfEven(static_cast<double>(session.state.ImageHeight) * outputRow / outputRows);
    if (n >= rowCount)
        n = session.run.Matrix == ui::BlockSize::TwoByTwo ? rowCount - 1 : rowCount - 2;
    // Pictures lower than a block start at their first row rather than before it.
    if (n < 1) n = 1;
    return n;
}

std::string ProgressLine(const ui::Session& session, int linesToGo) {
    return session.run.TypeLabel + "Cut:" + FormatField(session.run.MatchCutoff, 2) +
           " Colors:" + FormatField(session.run.LastIndex, 3) +
           " Lines to Go:" + FormatField(linesToGo, 3);
}

ui::Abort GenerationPass(ui::Session& session, ColourRun& colour, int start, int step) {
    host::Machine& m = session.machine;
    ui::RunState& run = session.run;
    const bool onScreen = !session.state.NoVga;
    std::uint8_t* dest = onScreen ? m.Linear() : session.ImageBuffer.data();
    // On the visible screen a new colour must show from its first pixel on.
    const engine::ColourAdded toRegister = [&m](int index, std::uint8_t red, std::uint8_t green,
                                                std::uint8_t blue) {
        m.SetDac(index, host::Rgb6{red, green, blue});
    };
    const engine::ColourAdded nowhere;
    for (int y = start; y <= 199; y += step) {
        ReadLineWindow(session, SourceRecordFor(session, y, 200));
        run.LastIndex = ProcessLine(colour.Engine, run.LastIndex, run.MatchCutoff,
                                    ui::PixelsPerBlock(run.Matrix), session.LineBuffer.data(), dest,
                                    y, onScreen ? toRegister : nowhere);
        if (!onScreen) {
            ui::PrintAt(m, 14, 19, ProgressLine(session, 200 - run.LinesDone));
            ++run.LinesDone;
        }
        m.PaceWork(RunRowShare);
        const auto key = m.PollKey();
        if (key && key->Is(static_cast<char>(host::keys::Esc))) {
            if (AbortPrompt(session) == ui::Abort::Confirmed) return ui::Abort::Confirmed;
        }
    }
    return ui::Abort::No;
}

ui::Abort AbortPrompt(ui::Session& session) {
    host::Machine& m = session.machine;
    ui::RunState& run = session.run;
    const bool overPicture = !session.state.NoVga && !run.SecondaryStarted;
    host::Key key;
    if (overPicture) {
        std::memcpy(session.ImageBuffer.data(), m.Linear(), host::Machine::LinearSize);
        m.SetColour(run.PromptColour);
        ui::PrintAt(m, 1, 1,
                    run.TypeLabel + "Cut:" + FormatField(run.MatchCutoff, 2) +
                        " Colors:" + FormatField(run.LastIndex, 3) + " Abort [Y/n]");
        key = m.WaitKey();
        m.LoadLinear(session.ImageBuffer.data());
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
