/*
 * Turns source rows into rows of a 320 by 200 picture. GenerationPass walks output rows from start
 * in steps of step; for each it has SourceRecordFor pick a source record, ReadLineWindow load
 * three rows from there into LineBuffer, and ProcessLine map them into video memory or
 * ImageBuffer, carrying the run's LastIndex from row to row. Esc at any row opens AbortPrompt, and
 * its answer in KeyPressedEsc ends the pass.
 */
#include "colourgen/generation_pass.h"

#include <cstring>

#include "colourgen/colour_engine.h"
#include "driver/number_format.h"
#include "driver/text_screen.h"
#include "import/dos_primitives.h"

namespace colourgen {

using driver::FormatField;
using driver::FormatNumber;

void ClearLineWindow(driver::Session& session) {
    std::memset(session.LineBuffer.data(), 0, LineWindowBytes);
}

void ReadLineWindow(driver::Session& session, int record) {
    const int rowLength = session.state.RowLength;
    import::DosSeekRecord(session.files, session.run.SourceHandle, static_cast<std::uint16_t>(rowLength),
                          static_cast<std::uint16_t>(record));
    // Three rows are read one after another from the record sought, each at the start of its own
    // slot; only RowLength bytes of each slot are written.
    for (int slot = 0; slot < 3; ++slot) {
        import::DosReadBlock(session.files, session.run.SourceHandle, static_cast<std::size_t>(rowLength),
                             session.LineBuffer.data() + slot * LineSlotStride);
    }
}

int SourceRecordFor(const driver::Session& session, int outputRow, int outputRows) {
    const int rowCount = session.state.RowCount;
    int n = driver::RoundHalfEven(static_cast<double>(session.state.ImageHeight) * outputRow / outputRows);
    // The output row is scaled to the picture's height: with ImageHeight 480, row 199 of 200 gives
    // 477.6, rounded to 478. Past the last record the start is pulled back: with RowCount 478 it
    // becomes 477 when Matrix is 4 and 476 otherwise.
    if (n >= rowCount) n = session.run.Matrix == 4 ? rowCount - 1 : rowCount - 2;
    // Pictures lower than a block start at their first row rather than before it.
    if (n < 1) n = 1;
    return n;
}

std::string ProgressLine(const driver::Session& session, int linesToGo) {
    return session.run.TypeLabel + "Cut:" + FormatField(session.run.MatchCutoff, 2) + " Colors:" +
           FormatField(session.run.LastIndex, 3) + " Lines to Go:" + FormatField(linesToGo, 3);
}

void GenerationPass(driver::Session& session, int start, int step) {
    host::Machine& m = session.machine;
    driver::RunState& run = session.run;
    const bool onScreen = !session.state.NoVga;
    // With the picture on screen, ImageBuffer is not written here, which leaves it free as the
    // save area AbortPrompt uses.
    std::uint8_t* dest = onScreen ? m.Linear() : session.ImageBuffer.data();
    for (int y = start; y <= 199; y += step) {
        ReadLineWindow(session, SourceRecordFor(session, y, 200));
        run.LastIndex = ProcessLine(session.engine, run.LastIndex, run.MatchCutoff, run.Matrix,
                                    session.LineBuffer.data(), dest, y, onScreen ? &m : nullptr);
        // LinesDone counts only rows done off screen, and the count shown is taken before the
        // increment.
        if (!onScreen) {
            driver::PrintAt(m, 14, 19, ProgressLine(session, 200 - run.LinesDone));
            ++run.LinesDone;
        }
        const auto key = m.PollKey();
        if (key && key->Is(static_cast<char>(host::keys::Esc))) {
            AbortPrompt(session);
            if (run.KeyPressedEsc) return;
        }
    }
}

void AbortPrompt(driver::Session& session) {
    host::Machine& m = session.machine;
    driver::RunState& run = session.run;
    // The picture is on the 256-colour screen only with VGA and before the secondary renderings
    // start; otherwise the boxed text prompt is used.
    const bool overPicture = !session.state.NoVga && !run.SecondaryStarted;
    host::Key key;
    if (overPicture) {
        import::MoveBlock(m.Linear(), session.ImageBuffer.data(), host::Machine::LinearSize);
        m.SetColour(run.PromptColour);
        driver::PrintAt(m, 1, 1,
                        run.TypeLabel + "Cut:" + FormatField(run.MatchCutoff, 2) + " Colors:" +
                            FormatField(run.LastIndex, 3) + " Abort [Y/n]");
        key = m.WaitKey();
        import::MoveBlock(session.ImageBuffer.data(), m.Linear(), host::Machine::LinearSize);
    } else {
        driver::ClearBand(m, 9, 22);
        driver::ShowBoxedMessage(m,
                                 run.TypeLabel + "Cut:" + FormatNumber(run.MatchCutoff) + " Colors:" +
                                     FormatNumber(run.LastIndex) + "  ABORT ? [Y/n] ",
                                 14, 15);
        key = m.WaitKey();
        driver::ClearBand(m, 9, 22);
        driver::ShowBoxedMessage(m, std::string(42, ' '), 14, 2);
    }
    // Only Y or y confirms; any other key leaves KeyPressedEsc false and the pass goes on.
    run.KeyPressedEsc = key.Upper().Is('Y');
}

}  // namespace colourgen
