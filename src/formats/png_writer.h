// PNG files: the companion tool's exports (8-bit palette indices with their colours, or RGB)
// and the --dump-image screen picture.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace host {
class Machine;
}

namespace formats {

using PngColour = std::array<std::uint8_t, 3>;  // red, green, blue of 8 bits

// Writes width x height RGB888 pixels (top row first) to path. The file is written under a
// private temporary name beside it and renamed, so the name only ever holds a complete file;
// on failure nothing is left behind and error says why ("PATH: cannot write: REASON", the
// system's reason where there is one).
bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
              std::string& error);

// The same for one palette index per pixel: an 8-bit indexed PNG whose colour table (PLTE) is
// `palette` (1 to 256 colours), so the indices stay those of the picture. Every index must be
// below the palette's size.
bool WriteIndexedPng(const std::string& path, const std::uint8_t* indices, int width, int height,
                     std::span<const PngColour> palette, std::string& error);

// The screen as the window shows it (blinking text in its visible half, the cursor drawn).
bool WriteScreenPng(const host::Machine& machine, const std::string& path, std::string& error);

}  // namespace formats
