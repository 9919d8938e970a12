// PNG files of RGB images (the --dump-image screen picture).
#pragma once
#include <cstdint>
#include <string>

namespace host {
class Machine;
}

namespace formats {

// Writes width x height RGB888 pixels (top row first) to path. The file is written under a
// temporary name and renamed, so a failure leaves no partial file; it returns false and says why.
bool WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height,
              std::string& error);

// The screen as the window shows it (blinking text in its visible half, the cursor drawn).
bool WriteScreenPng(const host::Machine& machine, const std::string& path, std::string& error);

}  // namespace formats
