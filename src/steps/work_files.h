// The work files of an import and their reuse (main-menu key T).
#pragma once
#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/steps.h"
#include "ui/records.h"

namespace steps {

// TEMP.PLT, TEMP.X&Y, TEMP.IMG and TEMP.DRV in the current directory, from the state of a
// finished import. TEMP.IMG holds the logical screen, then the image's own width and height
// when they differ from it.
// Sets the last palette entry of PaletteBuffer (the picture's colours) to white first.
void WriteWorkFiles(host::DosFiles& files, const ui::Source& source, const ui::WorkDisk& disk,
                    ui::PictureBuffers& buffers);
// Key T: offers the work files of an earlier import; ends in the main menu, the choice of a
// picture file to import anew (a work file missing) or the output-name step. Reads the work disk
// from TEMP.DRV, the sizes from TEMP.IMG and the palette into PaletteBuffer.
steps::Step ReuseWorkFiles(host::Machine& m, host::DosFiles& files, ui::Source& source,
                           ui::WorkDisk& disk, ui::PictureBuffers& buffers);

}  // namespace steps
