// Placeholder until the generation run lands.
#include "colourgen/generation_run.h"

namespace colourgen {

driver::Step GenerationRun(driver::Session&) { return driver::Step::Quit; }

}  // namespace colourgen
