// The work files of an import and their reuse (main-menu key T).
#pragma once
#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/steps.h"
#include "ui/records.h"

namespace steps {

// The set is whole exactly when TEMP.IMG (the sizes key T starts from) is there: an import
// withdraws it before anything of the set is replaced and writes it last, whole or not at
// all, once the rest is written.
// TEMP.IMG in any letter case goes: from here the set on disk is not offered.
void WithdrawWorkFiles(host::DosFiles& files);
// TEMP.PLT, TEMP.X&Y, TEMP.DRV and then TEMP.IMG in the current directory, from the state of a
// finished import. TEMP.IMG holds the logical screen, then the image's own width and height
// when they differ from it.
// Sets the last palette entry of PaletteBuffer (the picture's colours) to white first.
void WriteWorkFiles(host::DosFiles& files, const ui::Source& source, const ui::WorkDisk& disk,
                    ui::PictureBuffers& buffers);
// Key T: offers the work files of an earlier import when the set is whole; ends in the main
// menu, the choice of a picture file to import anew (the set is not whole: the screen says
// which file is missing or that the raster is cut short) or the output-name step. Reads the
// work disk from TEMP.DRV, the sizes from TEMP.IMG and the palette into PaletteBuffer. Locks
// the folders of the set against another HUEWARP first.
steps::Step ReuseWorkFiles(host::Machine& m, host::DosFiles& files, ui::Source& source,
                           ui::WorkDisk& disk, ui::PictureBuffers& buffers);

}  // namespace steps
