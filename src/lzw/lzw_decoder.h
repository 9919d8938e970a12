// The GIF variant of LZW: turns the compressed data of one image into rows of the raster file.
// It reads the GIF file itself in large blocks through the handle it is given and writes every
// completed row with one seek and one write.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/dos_files.h"

namespace lzw {

inline constexpr std::size_t DecodeBlockBytes = 61440;  // one read of the GIF file
inline constexpr int DecodeRowBytes = 2048;             // widest row the decoder takes
inline constexpr int LzwTableSize = 4096;               // 12-bit codes

// The decoder's module state: kept for the whole run (no allocation per decode). For every
// code the tables hold its string's length, its first four pixels, its last four pixels (the
// last in the top byte) and the codes of the string shortened by one to four pixels (one in
// the low 16 bits), so a string is written four pixels at a time: its head, then from its end
// back towards its start.
struct LzwDecoder {
    host::DosFiles* files = nullptr;
    int outputHandle = 0;

    int inputHandle = 0;
    std::uint8_t* input = nullptr;  // the input buffer handed over by the caller
    std::size_t inputSize = 0;      // bytes asked for per read
    std::size_t inputFill = 0;      // bytes the last read delivered
    std::size_t inputPos = 0;       // next unconsumed byte

    std::array<std::uint16_t, LzwTableSize> length{};
    std::array<std::uint32_t, LzwTableSize> head{};
    std::array<std::uint32_t, LzwTableSize> tail{};
    std::array<std::uint64_t, LzwTableSize> shorter{};
    // A string that runs past the row end, and the row; the head of a short string may write
    // up to three bytes past either end.
    std::array<std::uint8_t, LzwTableSize + 4> spill{};
    std::array<std::uint8_t, DecodeRowBytes + 4> row{};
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

}  // namespace lzw
