// Colour registers and the planar 640x480 row plot.
#pragma once
#include <cstdint>
#include <span>

#include "host/machine.h"

namespace ui {

// Only the low byte of each component reaches the register (which keeps six bits).
void SetDacRegister(host::Machine& m, int index, int red, int green, int blue);
void GetDacRegister(host::Machine& m, int index, int& red, int& green, int& blue);
// Loads all 256 registers from a palette table (red, green, blue of register i at 3i).
void SetDacTable(host::Machine& m, std::span<const std::uint8_t, 768> palette);
// Entry 255 of a palette table (bytes 765-767) as white, 63 each.
void SetLastEntryWhite(std::span<std::uint8_t> palette);
// Draws pixels 0..count-1 of a row of colour values on screen row `row` of the 640x480 mode.
void PlotPlanarRow(host::Machine& m, int count, const std::uint8_t* pixels, int row);

}  // namespace ui
