// The screens after a main-menu choice: the choice of a capture or a picture file, and the
// output name.
#pragma once
#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/steps.h"
#include "ui/file_picker.h"
#include "ui/name_refusal.h"
#include "ui/records.h"

namespace steps {

// Keys E, X, V: a capture and its palette file from the picker.
Step SelectCapture(host::Machine& m, const host::DosFiles& files, ui::PickerState& picker,
                   ui::Source& source);
// Key G (or another key of a picture file kind, picture_import.h): a file of that kind from the
// picker; another directory also asks for the work disk.
Step SelectPictureFile(host::Machine& m, host::DosFiles& files, ui::PickerState& picker,
                       ui::Source& source, ui::WorkDisk& disk);
// forWorkImage: entered from an import or an accepted reuse of the work files (the source
// becomes the raster on the work disk). The name typed goes to the run's OutputName; a name
// refused gets a beep, its reason on the screen until the next key, and goes to `refusals`.
Step AskOutputName(host::Machine& m, const host::DosFiles& files, ui::Source& source,
                   const ui::WorkDisk& disk, ui::RunParameters& run, ui::RefusalLog& refusals,
                   bool forWorkImage);

}  // namespace steps
