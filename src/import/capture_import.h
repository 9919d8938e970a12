// The source palette of every source kind, and the preview of the source raster.
#pragma once
#include "driver/session.h"
#include "driver/steps.h"

namespace import {

// Fills SourceRed/Green/Blue from the source's palette, then the generation run follows.
driver::Step LoadSourcePalette(driver::Session& session);
// Draws the source raster on the 640x480 16-colour screen; Esc stops it between rows.
void PreviewSource(driver::Session& session);

}  // namespace import
