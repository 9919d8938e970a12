// Placeholder until the secondary renderings land.
#include "display/secondary.h"

namespace display {

driver::Step SecondaryMenu(driver::Session&) { return driver::Step::Quit; }

}  // namespace display
