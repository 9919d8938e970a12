// The GIF variant of LZW: turns the compressed data of one image into rows of pixels. The data
// comes from a byte source in blocks, and every completed row goes to a row sink whole.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lzw {

inline constexpr std::size_t DecodeBlockBytes = 61440;  // one read of the GIF file
inline constexpr int DecodeRowBytes = 2048;             // widest row the decoder takes
inline constexpr int LzwTableSize = 4096;               // 12-bit codes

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

// The decoder's tables, owned by the caller and kept between decodings (nothing is allocated
// per image). For every code they hold its string's length, its first four pixels, its last
// four pixels (the last in the top byte) and the codes of the string shortened by one to four
// pixels (one in the low 16 bits), so a string is written four pixels at a time: its head,
// then from its end back towards its start.
struct LzwDecoder {
    std::array<std::uint16_t, LzwTableSize> length{};
    std::array<std::uint32_t, LzwTableSize> head{};
    std::array<std::uint32_t, LzwTableSize> tail{};
    std::array<std::uint64_t, LzwTableSize> shorter{};
    // A string that runs past the row end, and the row; the head of a short string may write
    // up to three bytes past either end.
    std::array<std::uint8_t, LzwTableSize + 4> spill{};
    std::array<std::uint8_t, DecodeRowBytes + 4> row{};
};

// Decodes one image of width x height pixels, handing row r (r = 0 .. height - 1) to the sink,
// in the four-pass order when interlaced. Reports nothing: damaged data gives wrong pixels or
// ends early. A code size outside 2..8, a width outside 1..2048 or a height below 1 decodes
// nothing and touches neither source nor sink. Otherwise the source is told at the end how
// many of its bytes lie past the image data (past its block terminator).
void DecodeImage(LzwDecoder& decoder, ByteSource& source, RowSink& sink, int codeSize, int width,
                 int height, bool interlaced);

}  // namespace lzw
