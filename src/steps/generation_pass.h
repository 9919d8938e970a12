// The row loop of a generation pass, the output columns, the three-row read of the source, the
// progress line and the abort prompt; the secondary renderings use the same pieces.
#pragma once
#include <cstdint>
#include <string>

#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/colour_run.h"
#include "ui/records.h"

namespace steps {

// Fills entries 0 .. columns-1 of the column table, output column x starting at source column
// ImageWidth * x / divisor (truncated), and hands the table to the engine. More columns than
// the table holds, or a divisor below 1, is a program error (std::length_error), raised before
// anything changes.
void SetOutputColumns(const ui::Source& source, ColourRun& colour, int columns, int divisor);
// Positions at record recordNumber (from 1) of recordLength bytes: ((recordNumber - 1) mod
// 65536) * recordLength, an unsigned 32-bit position.
void SeekRecord(host::DosFiles& files, int handle, std::uint16_t recordLength,
                std::uint16_t recordNumber);
// Reads rows record, record+1 and record+2 (records count from 1) of the source open as the
// run's SourceHandle into the three slots of the line window. A row past the picture's last
// (ImageHeight) is a copy of the last; a row the file is too short to hold leaves its slot as it
// was.
void ReadLineWindow(host::DosFiles& files, const ui::Source& source, const ui::RunParameters& run,
                    ui::PictureBuffers& buffers, int record);
// The first source row (from 1) of the blocks of an output row: the row scaled, rounded with
// halves to even, kept inside the picture for the block height (the run's Matrix), and at
// least 1.
int SourceRecordFor(const ui::Source& source, const ui::RunParameters& run, int outputRow,
                    int outputRows);
// TypeLabel + "Cut:## Colors:### Lines to Go:###".
std::string ProgressLine(const ui::RunParameters& run, int linesToGo);
// Converts output rows start, start+step, ... up to 199 onto the screen (or ImageBuffer
// without the 256-colour mode); stops after a confirmed abort.
ui::Abort GenerationPass(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                         const ui::Source& source, ui::RunParameters& run,
                         ui::PictureBuffers& buffers, ColourRun& colour, int start, int step);
// Asks whether to abort (over the picture, kept in ImageBuffer meanwhile, while a 320x200 run
// shows it); Confirmed when the answer is Y.
ui::Abort AbortPrompt(host::Machine& m, const ui::Display& display, const ui::RunParameters& run,
                      ui::PictureBuffers& buffers);
// Empties the line window so bytes past a stored row read as colour 0 in every run.
void ClearLineWindow(ui::PictureBuffers& buffers);

}  // namespace steps
