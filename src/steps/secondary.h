// The larger renderings (formats/renderings.h): the same source and engine state as the
// 320x200 result, written to MVGASCRN.RAW (one palette index per byte, no header) and
// MVGASCRN.PLT.
#pragma once
#include "formats/renderings.h"
#include "host/dos_files.h"
#include "host/key.h"
#include "host/machine.h"
#include "steps/colour_run.h"
#include "steps/steps.h"
#include "ui/records.h"
#include "ui/run_report.h"

namespace steps {

// The rendering a menu key chooses (its letter in either case); null for any other key.
const formats::Rendering* SecondaryModeFor(host::Key key);

// The menu: a rendering's key renders it, Q quits, other keys beep and redraw. A rendering locks
// the current folder against another HUEWARP and needs it to hold the whole raster. A completed
// rendering leads to the quit routine, an aborted one back to the menu with the engine's
// palette kept.
steps::Step SecondaryMenu(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                          const ui::Source& source, ui::RunParameters& run,
                          ui::PictureBuffers& buffers, ui::RunReport& report, ColourRun& colour);

// Renders one picture; returns false when the user aborted it. The engine carries on from
// its current palette and the run's LastIndex. The pair is written under hidden names and
// takes the place of the earlier one only when whole: an aborted or failed rendering leaves
// the earlier pair as it was. Open, create and write failures raise host::FileError. A
// completed pair is added to the report.
bool SecondaryRun(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                  const ui::Source& source, ui::RunParameters& run, ui::PictureBuffers& buffers,
                  ui::RunReport& report, ColourRun& colour, const formats::Rendering& rendering);

}  // namespace steps
