// The preview of the source raster on the 640x480 16-colour screen, under the palette step.
#pragma once
#include "host/dos_files.h"
#include "host/machine.h"
#include "ui/records.h"

namespace steps {

// Draws the source raster row by row through LineBuffer; Esc stops it between rows.
void PreviewSource(host::Machine& m, host::DosFiles& files, const ui::Source& source,
                   ui::PictureBuffers& buffers);

}  // namespace steps
