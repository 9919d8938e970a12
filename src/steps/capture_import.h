// The source palette of every source kind, and the preview of the source raster.
#pragma once
#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/steps.h"
#include "ui/records.h"

namespace steps {

// Fills the source's Palette from its palette file, EGA.PLT or PaletteBuffer (by its Format),
// then the generation run follows.
steps::Step LoadSourcePalette(host::DosFiles& files, ui::Source& source,
                              ui::PictureBuffers& buffers);
// Draws the source raster on the 640x480 16-colour screen, row by row through LineBuffer; Esc
// stops it between rows.
void PreviewSource(host::Machine& m, host::DosFiles& files, const ui::Source& source,
                   ui::PictureBuffers& buffers);

}  // namespace steps
