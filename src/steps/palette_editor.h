// The palette editor: adjusts the red, green and blue of colour registers 0-15 over the preview
// in the 640x480 mode, so the picture shows every change at once.
#pragma once
#include "host/machine.h"

namespace steps {

// Runs until Esc; its only lasting effect is on colour registers 0 to 15.
void PaletteEditor(host::Machine& m);

}  // namespace steps
