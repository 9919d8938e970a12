// The six larger renderings into MVGASCRN.RAW and MVGASCRN.PLT.
#pragma once
#include "driver/session.h"
#include "driver/steps.h"

namespace display {

driver::Step SecondaryMenu(driver::Session& session);

}  // namespace display
