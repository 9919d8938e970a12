// The source palette of every source kind, and the preview of the source raster.
#pragma once
#include "steps/steps.h"
#include "ui/session.h"

namespace steps {

// Fills SourcePalette from the source's palette, then the generation run follows.
steps::Step LoadSourcePalette(ui::Session& session);
// Draws the source raster on the 640x480 16-colour screen; Esc stops it between rows.
void PreviewSource(ui::Session& session);

}  // namespace steps
