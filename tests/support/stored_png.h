// A PNG as it is stored, read back with libpng without transformations: its header, its colour
// table and its samples, for tests that check what a writer put into the file.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

struct StoredPng {
    bool Read = false;  // false: libpng could not read the file
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    int ColourType = -1;                      // PNG_COLOR_TYPE_*
    bool Srgb = false;                        // an sRGB chunk
    std::vector<std::array<int, 3>> Palette;  // PLTE, empty when there is none
    std::vector<std::uint8_t> Samples;        // the rows one after another, as stored
};

StoredPng ReadStoredPng(const std::filesystem::path& path);

}  // namespace testing_support
