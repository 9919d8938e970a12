// One colour generation: parameters, palette step, the four passes, the end prompt, the save.
#pragma once
#include <string>
#include <string_view>

#include "steps/colour_run.h"
#include "steps/steps.h"
#include "ui/session.h"

namespace steps {

// From the parameters screen to the saved result; Esc at the confirmation goes back to the
// main menu, an abort or "N" at the end asks for the parameters again.
steps::Step GenerationRun(ui::Session& session, ColourRun& colour);

// The cutoff typed at its prompt, kept within 1..99: nothing sensible below 1 (an empty entry
// reads as 0) means the usual 40.
int CorrectedCutoff(long typed);
// "B" when the answer reads B in capitals, otherwise "A" (2x2 blocks).
std::string MatrixAnswer(std::string_view typed);
// The colour the prompts over the picture are printed in: the brightest source colour (the
// highest index among equals), kept from before when every colour is black; a two-colour
// source whose first colour is light uses entry 2 instead.
void ChoosePromptColour(ui::Session& session);
// A source of fewer than 16 colours holds back the entry after its colours, so the first
// new colour goes one further.
int StartingLastIndex(int sourceColours);

}  // namespace steps
