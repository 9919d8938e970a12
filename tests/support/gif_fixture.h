// GIF fixtures for the tests: files written with giflib's encoder, giflib's decoder as the
// independent reading of a file, and hand-made code streams for what giflib never writes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb8 {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(Rgb8, Rgb8) = default;
};

struct GifImage {
    int Width = 0, Height = 0, Left = 0, Top = 0;
    bool Interlaced = false;
    std::vector<std::uint8_t> Pixels;  // Width * Height, top row first
    std::vector<Rgb8> LocalTable;      // empty: none; otherwise 2, 4, ... 256 entries
};

struct GifPicture {
    int ScreenWidth = 0, ScreenHeight = 0;
    std::vector<Rgb8> GlobalTable;                 // empty: none; otherwise 2, 4, ... 256 entries
    std::vector<std::string> CommentsBeforeImage;  // comment extensions before the image
    bool Version89 = false;
    GifImage Image;
};

// A picture whose image fills its logical screen, with a test palette of `colours` entries
// and the test pattern.
GifPicture MakePicture(int width, int height, int colours, bool interlaced = false,
                       unsigned seed = 1);

// The whole file as giflib's encoder writes it (GIF87a unless Version89).
std::vector<std::uint8_t> EncodeGif(const GifPicture& picture);

struct GiflibImage {
    int ScreenWidth = 0, ScreenHeight = 0;
    int Width = 0, Height = 0, Left = 0, Top = 0;
    bool Interlaced = false;
    std::vector<std::uint8_t> Pixels;  // top row first, whatever the interlacing
    std::vector<Rgb8> GlobalTable;
};
// The first image of a file as giflib's DGifSlurp reads it; throws std::runtime_error when
// giflib refuses the file.
GiflibImage DecodeWithGiflib(std::span<const std::uint8_t> file);

// Colours of a test palette: distinct, every component a multiple of 4 plus 1..3 so that the
// division by 4 on import has something to drop.
std::vector<Rgb8> TestPalette(int colours);
// Runs, gradients and scattered noise below `colours`: long strings and a table that fills.
std::vector<std::uint8_t> TestPattern(int width, int height, int colours, unsigned seed);

// ---- Hand-made code streams ----
struct LzwCode {
    int Value = 0;
    int Width = 0;
};
struct LzwOptions {
    bool LeadingClear = true;    // start with a clear code
    bool ClearWhenFull = false;  // false: the table fills and the stream goes on without a clear
    bool EndCode = true;         // finish with the end code
};
// A small LZW encoder that keeps its code widths in step with a GIF decoder.
std::vector<LzwCode> EncodeLzw(std::span<const std::uint8_t> pixels, int codeSize,
                               LzwOptions options = {});
// Packs codes lowest bit first.
std::vector<std::uint8_t> PackCodes(std::span<const LzwCode> codes);
// Cuts data into sub-blocks: first the given lengths in turn, then 255 bytes each; adds the
// block terminator.
std::vector<std::uint8_t> SubBlocks(std::span<const std::uint8_t> data,
                                    std::span<const int> firstLengths = {});
// A GIF87a file around prepared image data: the picture's screen, tables, comments and image
// descriptor (its pixels are not used), the code size byte, `imageData` (sub-blocks with their
// terminator) and the trailer.
std::vector<std::uint8_t> AssembleGif(const GifPicture& picture, int codeSize,
                                      std::span<const std::uint8_t> imageData);
// Offset of the byte after the first image's LZW minimum code size in a GIF file.
std::size_t ImageDataOffset(std::span<const std::uint8_t> file);

// The image rows in the order an interlaced file stores them (0, 8, 16, ..., 4, 12, ...).
std::vector<int> InterlacedRowOrder(int height);

}  // namespace testing_support
