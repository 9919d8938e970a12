// The work files of a GIF import and their reuse (main-menu key T).
#pragma once
#include "driver/session.h"
#include "driver/steps.h"

namespace import {

void WriteWorkFiles(driver::Session& session);
driver::Step ReuseWorkFiles(driver::Session& session);

}  // namespace import
