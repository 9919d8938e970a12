// The source palette of every kind of source: a capture's palette file (EGA colour values
// looked up in EGA.PLT, or VGA colours), or the colours an import or the work files left in
// PaletteBuffer.
#pragma once
#include "host/dos_files.h"
#include "steps/steps.h"
#include "ui/records.h"

namespace steps {

// Fills the source's Palette from its palette file, EGA.PLT or PaletteBuffer (by its Format),
// then the generation run follows.
steps::Step LoadSourcePalette(host::DosFiles& files, ui::Source& source,
                              ui::PictureBuffers& buffers);

}  // namespace steps
