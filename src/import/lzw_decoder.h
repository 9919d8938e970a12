// The GIF variant of LZW: turns the compressed data of one image into rows of the raster file.
// It reads the GIF file itself in large blocks through the handle it is given and writes every
// completed row with one seek and one write.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/dos_files.h"

namespace import {

inline constexpr std::size_t DecodeBlockBytes = 61440;  // one read of the GIF file
inline constexpr int DecodeRowBytes = 2048;             // widest row the decoder takes
inline constexpr int LzwTableSize = 4096;               // 12-bit codes

// The decoder's module state: kept for the whole run (no allocation per decode). The code
// tables hold, for every code, the code of its string minus the last pixel, that last pixel,
// the string's length and its first pixel, so a string is written straight to its place.
struct LzwDecoder {
    host::DosFiles* files = nullptr;
    int outputHandle = 0;

    int inputHandle = 0;
    std::uint8_t* input = nullptr;  // the input buffer handed over by the caller
    std::size_t inputSize = 0;      // bytes asked for per read
    std::size_t inputFill = 0;      // bytes the last read delivered
    std::size_t inputPos = 0;       // next unconsumed byte

    std::array<std::uint16_t, LzwTableSize> prefix{};
    std::array<std::uint16_t, LzwTableSize> length{};
    std::array<std::uint8_t, LzwTableSize> suffix{};
    std::array<std::uint8_t, LzwTableSize> first{};
    std::array<std::uint8_t, LzwTableSize> spill{};  // a string that runs past the row end
    std::array<std::uint8_t, DecodeRowBytes> row{};
};

// Where the rows go: the raster file's handle.
void SetDecodeOutput(LzwDecoder& decoder, host::DosFiles& files, int handle);
// Where the data comes from: the buffer the file is read into (at most 61,440 bytes of it are
// used) and the GIF file's handle, positioned at the byte after the LZW minimum code size.
// The buffer starts empty.
void SetDecodeInput(LzwDecoder& decoder, std::span<std::uint8_t> inputBuffer, int handle);

// Decodes one image of width x height pixels into rows 0 .. height - 1 of the raster file
// (row r at byte r * width, pixel i at byte i of it), following the four-pass order when
// interlaced. Reports nothing: damaged data gives wrong pixels or ends early, and rows that are
// not completed keep what the file held. A code size outside 2..8, a width outside
// 1..2048 or a height below 1 decodes nothing. Afterwards the GIF file is positioned at the
// byte after the image data (after its block terminator), or at its end.
void DecodeImage(LzwDecoder& decoder, int codeSize, int width, int height, bool interlaced);

}  // namespace import
