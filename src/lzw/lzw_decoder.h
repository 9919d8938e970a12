// The GIF variant of LZW: turns the compressed data of one image into rows of pixels. The data
// comes from a byte source in blocks, and every completed row goes to a row sink whole.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/prefault.h"

namespace lzw {

inline constexpr std::size_t DecodeBlockBytes = 61440;  // one read of the GIF file
inline constexpr int DecodeRowBytes = 2048;             // widest row the decoder takes
inline constexpr int LzwTableSize = 4096;               // 12-bit codes
// The decoded pixels the decoder keeps to copy strings from; when it is full, the newest
// DecodeKeptBytes of it move to its start.
inline constexpr int DecodeWindowBytes = 256 * 1024;
inline constexpr int DecodeKeptBytes = 64 * 1024;

// Where the image data comes from: the bytes after the LZW minimum code size, sub-block
// lengths included, in blocks of any size.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The next block; empty when nothing is left. It stays valid until the next call.
    virtual std::span<const std::uint8_t> NextBlock() = 0;
    // The decoding is over; the last `count` bytes of the last block were not used and belong
    // to whoever reads next.
    virtual void GiveBack(std::size_t count) = 0;
};

// Where the rows go: image row y (0 = top) once all its pixels are known, each row at most
// once. Rows a damaged stream never completes are not handed over.
class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual void WriteRow(int y, std::span<const std::uint8_t> pixels) = 0;
};

// The decoder's tables and buffers, owned by the caller and kept between decodings (nothing is
// allocated per image). Every code's string is the string of an earlier code plus one pixel, so
// it has been written out before: a string is copied from where it was last written in Window
// (the decoded pixels in the file's order, whose rows go to the sink from there). Only a code
// unused since its string left the window is rebuilt backwards through Prefix and Suffix.
struct LzwDecoder : host::PrefaultedAllocation<LzwDecoder> {
    // Per code (one more for the entries a full table drops): the window offset of its string
    // times 65536 plus its length; negative when it is no string (clear and end codes, codes
    // not yet defined: -1) or its string left the window (the lowest value plus its length).
    std::array<std::int64_t, LzwTableSize + 1> Place{};
    // Per code: the code of its string without the last pixel, and that pixel.
    std::array<std::uint16_t, LzwTableSize + 1> Prefix{};
    std::array<std::uint8_t, LzwTableSize + 1> Suffix{};
    // The sub-blocks' data bytes without their lengths, read from the current block; the hot
    // loop reads 8 bytes at a time from them.
    std::array<std::uint8_t, 4096 + 16> Packed{};
    // Every pixel value at its own offset below 256, then the decoded pixels; the room past the
    // window holds a row, the longest string and what a 16-byte copy writes past it.
    std::array<std::uint8_t, 256 + DecodeWindowBytes + DecodeRowBytes + LzwTableSize + 64> Window{};
};

// Decodes one image of width x height pixels, handing row r (r = 0 .. height - 1) to the sink,
// in the four-pass order when interlaced. Reports nothing: damaged data gives wrong pixels or
// ends early. A code size outside 2..8, a width outside 1..2048 or a height below 1 decodes
// nothing and touches neither source nor sink. Otherwise the source is told at the end how
// many of its bytes lie past the image data (past its block terminator).
void DecodeImage(LzwDecoder& decoder, ByteSource& source, RowSink& sink, int codeSize, int width,
                 int height, bool interlaced);

}  // namespace lzw
