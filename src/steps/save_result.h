// The result of a generation run as two memory-image files: OutputName.BLD (the 320x200
// picture) and OutputName.PLT (the 256-entry palette it refers to).
#pragma once
#include <cstdint>

#include "host/dos_files.h"
#include "host/machine.h"
#include "steps/colour_run.h"
#include "ui/records.h"
#include "ui/run_report.h"

namespace steps {

// Picture files say A000h:0000 whatever buffer they came from, so a loader that honours the
// address puts them straight into 256-colour video memory; palette files carry 0:0.
inline constexpr std::uint16_t PictureSegment = 0xA000;
inline constexpr std::uint16_t PictureOffset = 0;
inline constexpr std::uint16_t PaletteSegment = 0;
inline constexpr std::uint16_t PaletteOffset = 0;

// Writes the picture (from the screen, or ImageBuffer without a 256-colour mode) and the
// engine's palette through the first 768 bytes of PaletteBuffer under the run's OutputName,
// each whole under a hidden name first and then named, never replacing a file; the pair is
// added to the report.
void SaveResult(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                const ui::RunParameters& run, ui::PictureBuffers& buffers, ui::RunReport& report,
                const ColourRun& colour);

}  // namespace steps
