// One colour generation: parameters, palette step, the four passes, the end prompt, the save.
#pragma once
#include "driver/session.h"
#include "driver/steps.h"

namespace colourgen {

driver::Step GenerationRun(driver::Session& session);

}  // namespace colourgen
