// One colour generation: parameters, palette step, the four passes, the end prompt, the save.
#pragma once
#include <string>
#include <string_view>

#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/colour_run.h"
#include "steps/steps.h"
#include "ui/records.h"
#include "ui/run_report.h"

namespace steps {

// From the parameters screen to the saved result; Esc at the confirmation goes back to the
// main menu, an abort or "N" at the end asks for the parameters again.
// Edits the source's Palette in the palette step; the run's parameters and the picture go
// through `run`, the buffers and the engine; the saved pair is added to the report.
steps::Step GenerationRun(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                          ui::Source& source, ui::RunParameters& run, ui::PictureBuffers& buffers,
                          ui::RunReport& report, ColourRun& colour);

// The cutoff typed at its prompt, kept within 1..99: nothing sensible below 1 (an empty entry
// reads as 0) means the usual 40.
int CorrectedCutoff(long typed);
// "B" when the answer reads B in capitals, otherwise "A" (2x2 blocks).
std::string MatrixAnswer(std::string_view typed);
// The colour the prompts over the picture are printed in: the brightest source colour (the
// highest index among equals), kept from before when every colour is black; a two-colour
// source whose first colour is light uses entry 2 instead.
void ChoosePromptColour(const ui::Source& source, ui::RunParameters& run);
// A source of fewer than 16 colours holds back the entry after its colours, so the first
// new colour goes one further.
int StartingLastIndex(int sourceColours);

}  // namespace steps
