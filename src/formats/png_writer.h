// PNG files of RGB images: the companion tool's exports and the --dump-image screen picture.
#pragma once
#include <cstdint>
#include <string>

namespace host {
class Machine;
}

namespace formats {

// Writes width x height RGB888 pixels (top row first) to path. The file is written under a
// private temporary name beside it and renamed, so the name only ever holds a complete file;
// on failure nothing is left behind and error says why ("PATH: cannot write: ...").
bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
              std::string& error);

// The screen as the window shows it (blinking text in its visible half, the cursor drawn).
bool WriteScreenPng(const host::Machine& machine, const std::string& path, std::string& error);

}  // namespace formats
