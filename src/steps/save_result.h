// The result of a generation run as two memory-image files: OutputName.BLD (the 320x200
// picture) and OutputName.PLT (the 256-entry palette it refers to).
#pragma once
#include <cstdint>

#include "steps/colour_run.h"
#include "ui/session.h"

namespace steps {

// Picture files say A000h:0000 whatever buffer they came from, so a loader that honours the
// address puts them straight into 256-colour video memory; palette files carry 0:0.
inline constexpr std::uint16_t PictureSegment = 0xA000;
inline constexpr std::uint16_t PictureOffset = 0;
inline constexpr std::uint16_t PaletteSegment = 0;
inline constexpr std::uint16_t PaletteOffset = 0;

// Writes the picture first (from the screen, or ImageBuffer without a 256-colour mode), then the
// engine's palette through the first 768 bytes of PaletteBuffer.
void SaveResult(ui::Session& session, const ColourRun& colour);

}  // namespace steps
