// Placeholder until the capture import lands.
#include "import/capture_import.h"

namespace import {

driver::Step LoadSourcePalette(driver::Session&) { return driver::Step::GenerationRun; }
void PreviewSource(driver::Session&) {}

}  // namespace import
