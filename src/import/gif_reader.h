// GIF87a import into TEMP.RAW on the work disk and the small work files.
#pragma once
#include "driver/session.h"
#include "driver/steps.h"

namespace import {

driver::Step ImportGif(driver::Session& session);

}  // namespace import
