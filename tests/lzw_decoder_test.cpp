// The LZW decoder against giflib's decoder and against a plain textbook decoder kept here, on
// files from giflib's encoder and on code streams made by hand.
#include "lzw/lzw_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "steps/gif_reader.h"
#include "support/gif_fixture.h"
#include "support/lzw_memory.h"
#include "support/scenario.h"

namespace {

using namespace testing_support;

constexpr std::uint8_t Fill = 0xEE;  // what the raster held before the decoding

// ---- The reference: one pixel at a time through a stack, as the textbook has it ----

std::vector<std::uint8_t> Unblock(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    while (pos < data.size() && data[pos] != 0) {
        const std::size_t count = data[pos++];
        for (std::size_t i = 0; i < count && pos < data.size(); ++i) out.push_back(data[pos++]);
    }
    return out;
}

// Decodes sub-block data into a width x height raster preset to Fill. The rules for damaged
// streams are the program's: a first code that is no pixel ends it, a code past the one being
// defined counts as that code, pixels past the last row are dropped, an unfinished row stays
// unwritten.
std::vector<std::uint8_t> ReferenceDecode(std::span<const std::uint8_t> subBlocks, int codeSize,
                                          int width, int height, bool interlaced) {
    std::vector<std::uint8_t> raster(static_cast<std::size_t>(width) * height, Fill);
    const std::vector<std::uint8_t> bytes = Unblock(subBlocks);
    std::size_t bytePos = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    auto readCode = [&](int w, int& code) {
        while (bitCount < w) {
            if (bytePos == bytes.size()) return false;
            bits |= static_cast<std::uint32_t>(bytes[bytePos++]) << bitCount;
            bitCount += 8;
        }
        code = static_cast<int>(bits & ((1u << w) - 1));
        bits >>= w;
        bitCount -= w;
        return true;
    };

    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    int x = 0, y = 0, pass = 0;
    bool done = false;
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    auto emit = [&](std::uint8_t pixel) {
        if (done) return;
        row[static_cast<std::size_t>(x++)] = pixel;
        if (x < width) return;
        std::copy(row.begin(), row.end(), raster.begin() + static_cast<std::ptrdiff_t>(y) * width);
        x = 0;
        if (!interlaced) {
            done = ++y >= height;
            return;
        }
        y += step[pass];
        while (y >= height) {
            if (++pass == 4) {
                done = true;
                return;
            }
            y = start[pass];
        }
    };

    const int clear = 1 << codeSize, end = clear + 1;
    std::vector<int> prefix(4096, 0), suffix(4096, 0);
    std::vector<std::uint8_t> stack;
    int next = end + 1, w = codeSize + 1, old = -1, firstByte = 0;
    int code;
    while (!done && readCode(w, code) && code != end) {
        if (code == clear) {
            next = end + 1;
            w = codeSize + 1;
            old = -1;
            continue;
        }
        if (old < 0) {
            if (code > end) break;
            emit(static_cast<std::uint8_t>(code));
            old = firstByte = code;
            continue;
        }
        if (code > next) code = next;
        stack.clear();
        int current = code;
        if (code == next) {
            stack.push_back(static_cast<std::uint8_t>(firstByte));
            current = old;
        }
        while (current >= clear) {
            stack.push_back(static_cast<std::uint8_t>(suffix[current]));
            current = prefix[current];
        }
        firstByte = current;
        stack.push_back(static_cast<std::uint8_t>(current));
        while (!stack.empty()) {
            emit(stack.back());
            stack.pop_back();
        }
        if (next < 4096) {
            prefix[next] = old;
            suffix[next] = firstByte;
            if (++next == (1 << w) && w < 12) ++w;
        }
        old = code;
    }
    return raster;
}

// ---- The program's decoder on files ----

struct Decoded {
    std::vector<std::uint8_t> raster;
    std::uint64_t position = 0;  // of the GIF file afterwards
};

// The decoder on the files, as the import runs it (61,440-byte reads of the GIF file, one
// seek and write per row of the raster file); and the same decoding from memory, which must
// give the same rows and stop at the same byte.
Decoded DecodeWithProgram(const std::vector<std::uint8_t>& gif, std::size_t dataOffset,
                          int codeSize, int width, int height, bool interlaced) {
    TempDir dir;
    const auto gifPath = dir.Path() / "pic.gif";
    const auto rawPath = dir.Path() / "TEMP.RAW";
    WriteBytes(gifPath, gif);
    WriteBytes(rawPath, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, Fill));

    host::DosFiles files;
    const int in = files.OpenReadOrRaiseByErrno(gifPath.string());
    const int out = files.OpenWithDosCode(rawPath.string()).Handle;
    files.Seek(in, dataOffset);
    auto decoder = std::make_unique<lzw::LzwDecoder>();
    std::vector<std::uint8_t> buffer(64010);
    steps::GifFileSource source(files, in, buffer);
    steps::RasterFileSink sink(files, out);
    lzw::DecodeImage(*decoder, source, sink, codeSize, width, height, interlaced);
    Decoded result;
    result.position = files.Tell(in);
    files.CloseAll();
    result.raster = ReadBytes(rawPath);

    MemorySource memorySource(std::span<const std::uint8_t>(gif).subspan(dataOffset));
    MemorySink memorySink(width, height, Fill);
    lzw::DecodeImage(*decoder, memorySource, memorySink, codeSize, width, height, interlaced);
    EXPECT_FALSE(memorySource.misused);
    EXPECT_FALSE(memorySink.misused);
    EXPECT_EQ(memorySink.raster, result.raster);
    const bool decodes =
        codeSize >= 2 && codeSize <= 8 && width >= 1 && width <= lzw::DecodeRowBytes && height >= 1;
    EXPECT_EQ(memorySource.giveBacks, decodes ? 1 : 0);
    EXPECT_EQ(dataOffset + memorySource.Consumed(), result.position);
    return result;
}

std::vector<std::uint8_t> RandomPixels(int count, int colours, unsigned seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(count));
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = static_cast<std::uint8_t>((state >> 24) % static_cast<unsigned>(colours));
    }
    return pixels;
}

std::vector<std::uint8_t> FileOrderPixels(const GifImage& image) {
    if (!image.Interlaced) return image.Pixels;
    std::vector<std::uint8_t> out;
    for (int y : InterlacedRowOrder(image.Height)) {
        const auto row = image.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.Width;
        out.insert(out.end(), row, row + image.Width);
    }
    return out;
}

// ---- Files from giflib's encoder ----

struct EncodedCase {
    int width, height, colours;
    bool interlaced;
};

class GiflibFiles : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(GiflibFiles, RasterEqualsGiflibPixels) {
    const EncodedCase c = GetParam();
    const GifPicture picture = MakePicture(c.width, c.height, c.colours, c.interlaced, 7);
    const std::vector<std::uint8_t> gif = EncodeGif(picture);
    const GiflibImage reference = DecodeWithGiflib(gif);
    ASSERT_EQ(reference.Pixels, picture.Image.Pixels);  // the fixture itself is sound

    const std::size_t offset = ImageDataOffset(gif);
    const int codeSize = gif[offset - 1];
    const Decoded decoded =
        DecodeWithProgram(gif, offset, codeSize, c.width, c.height, c.interlaced);
    EXPECT_EQ(decoded.raster, reference.Pixels);
    EXPECT_EQ(decoded.raster, ReferenceDecode(std::span(gif).subspan(offset), codeSize, c.width,
                                              c.height, c.interlaced));
    // The caller finds the GIF file at the byte after the image data: the trailer.
    ASSERT_LT(decoded.position, gif.size());
    EXPECT_EQ(gif[decoded.position], ';');
}

INSTANTIATE_TEST_SUITE_P(
    Table, GiflibFiles,
    ::testing::Values(EncodedCase{37, 23, 2, false}, EncodedCase{37, 23, 4, false},
                      EncodedCase{37, 23, 8, true}, EncodedCase{37, 23, 16, false},
                      EncodedCase{37, 23, 16, true}, EncodedCase{64, 10, 16, true},
                      EncodedCase{64, 3, 4, true}, EncodedCase{5, 1, 2, true},
                      EncodedCase{1, 40, 16, false}, EncodedCase{2048, 3, 16, false},
                      EncodedCase{640, 480, 16, false}, EncodedCase{640, 480, 16, true},
                      EncodedCase{100, 80, 256, false}, EncodedCase{99, 31, 32, true}),
    [](const ::testing::TestParamInfo<EncodedCase>& param) {
        const EncodedCase& c = param.param;
        return std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
               std::to_string(c.colours) + (c.interlaced ? "_interlaced" : "");
    });

// ---- Hand-made streams ----

struct Stream {
    GifPicture picture;
    int codeSize = 4;
    std::vector<std::uint8_t> gif;
    std::size_t offset = 0;
};

Stream MakeStream(int width, int height, int colours, std::vector<std::uint8_t> pixels,
                  int codeSize, LzwOptions options = {}, std::vector<int> firstLengths = {},
                  bool interlaced = false) {
    Stream s;
    s.codeSize = codeSize;
    s.picture.ScreenWidth = width;
    s.picture.ScreenHeight = height;
    s.picture.GlobalTable = TestPalette(colours);
    s.picture.Image.Width = width;
    s.picture.Image.Height = height;
    s.picture.Image.Interlaced = interlaced;
    s.picture.Image.Pixels = std::move(pixels);
    const auto codes = EncodeLzw(FileOrderPixels(s.picture.Image), codeSize, options);
    const auto data = SubBlocks(PackCodes(codes), firstLengths);
    s.gif = AssembleGif(s.picture, codeSize, data);
    s.offset = ImageDataOffset(s.gif);
    return s;
}

Decoded Decode(const Stream& s) {
    return DecodeWithProgram(s.gif, s.offset, s.codeSize, s.picture.Image.Width,
                             s.picture.Image.Height, s.picture.Image.Interlaced);
}

std::vector<std::uint8_t> Reference(const Stream& s) {
    return ReferenceDecode(std::span(s.gif).subspan(s.offset), s.codeSize, s.picture.Image.Width,
                           s.picture.Image.Height, s.picture.Image.Interlaced);
}

// The input is read in blocks of 61,440 bytes: a sub-block length byte at every place around
// the end of the first block (and, 240 sub-blocks on, of the second), the last byte of a block
// among them.
class BlockBoundary : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BlockBoundary, SubBlocksContinueIntoTheNextBlock) {
    const std::size_t target = GetParam();  // offset of a length byte from the start of the data
    const int first = static_cast<int>((target - 1) % 256);
    const std::vector<int> firstLengths =
        first == 0 ? std::vector<int>{100, 155} : std::vector<int>{first};
    const int width = 512, height = 512;
    const Stream s =
        MakeStream(width, height, 16, RandomPixels(width * height, 16, 3), 4, {}, firstLengths);
    ASSERT_GT(s.gif.size() - s.offset, 2 * lzw::DecodeBlockBytes);
    std::size_t pos = 0;
    while (pos < target) pos += s.gif[s.offset + pos] + 1u;
    ASSERT_EQ(pos, target);

    const Decoded decoded = Decode(s);
    EXPECT_EQ(decoded.raster, s.picture.Image.Pixels);
    EXPECT_EQ(DecodeWithGiflib(s.gif).Pixels, s.picture.Image.Pixels);
    EXPECT_EQ(s.gif[decoded.position], ';');
}

INSTANTIATE_TEST_SUITE_P(Table, BlockBoundary,
                         ::testing::Values(std::size_t{61437}, std::size_t{61438},
                                           std::size_t{61439}, std::size_t{61440},
                                           std::size_t{61441}));

// Blocks of any size, down to one byte, give the same rows and stop at the same byte.
TEST(LzwStreams, RowsDoNotDependOnTheSourceBlockSize) {
    const int width = 97, height = 61;
    const Stream s =
        MakeStream(width, height, 16, RandomPixels(width * height, 16, 8), 4, {}, {}, true);
    const std::span<const std::uint8_t> data = std::span(s.gif).subspan(s.offset);
    std::size_t consumed = 0;
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{255}, std::size_t{256},
          std::size_t{4096}, lzw::DecodeBlockBytes}) {
        SCOPED_TRACE(block);
        auto decoder = std::make_unique<lzw::LzwDecoder>();
        MemorySource source(data, block);
        MemorySink sink(width, height, Fill);
        lzw::DecodeImage(*decoder, source, sink, 4, width, height, true);
        EXPECT_EQ(sink.raster, s.picture.Image.Pixels);
        EXPECT_EQ(sink.order, InterlacedRowOrder(height));
        EXPECT_FALSE(sink.misused);
        EXPECT_EQ(s.gif[s.offset + source.Consumed()], ';');
        if (consumed != 0) {
            EXPECT_EQ(source.Consumed(), consumed);
        }
        consumed = source.Consumed();
    }
}

TEST(LzwStreams, FullTableWithoutClearGoesOnWithTwelveBitCodes) {
    const int width = 256, height = 256;
    LzwOptions options;
    options.ClearWhenFull = false;
    const Stream s =
        MakeStream(width, height, 16, RandomPixels(width * height, 16, 11), 4, options);
    const auto codes = EncodeLzw(s.picture.Image.Pixels, 4, options);
    // The stream goes on long past the full table, with 12-bit codes and no clear code.
    ASSERT_GT(
        std::count_if(codes.begin(), codes.end(), [](const LzwCode& c) { return c.Width == 12; }),
        10000);
    ASSERT_EQ(
        std::count_if(codes.begin(), codes.end(), [](const LzwCode& c) { return c.Value == 16; }),
        1);

    const Decoded decoded = Decode(s);
    EXPECT_EQ(decoded.raster, s.picture.Image.Pixels);
    EXPECT_EQ(decoded.raster, Reference(s));
    EXPECT_EQ(DecodeWithGiflib(s.gif).Pixels, s.picture.Image.Pixels);
}

// How many codes of the stream stand for a string last written more than `window` pixels
// before (by that code or when it was defined): the decoder must rebuild those.
int FarReuses(const std::vector<LzwCode>& codes, int codeSize, std::size_t window) {
    const int clear = 1 << codeSize, end = clear + 1;
    std::vector<std::size_t> length(4096, 1), last(4096, 0);
    std::size_t out = 0, oldOut = 0;
    int next = end + 1, old = -1, far = 0;
    for (const LzwCode& c : codes) {
        if (c.Value == clear) {
            next = end + 1;
            old = -1;
            continue;
        }
        if (c.Value == end) break;
        if (c.Value >= clear && c.Value < next &&
            out - last[static_cast<std::size_t>(c.Value)] > window)
            ++far;
        const std::size_t n =
            c.Value == next ? length[static_cast<std::size_t>(old)] + 1
                            : (c.Value < clear ? 1 : length[static_cast<std::size_t>(c.Value)]);
        if (old >= 0 && next < 4096) {
            length[static_cast<std::size_t>(next)] = length[static_cast<std::size_t>(old)] + 1;
            last[static_cast<std::size_t>(next)] = oldOut;
            ++next;
        }
        last[static_cast<std::size_t>(c.Value)] = out;
        old = c.Value;
        oldOut = out;
        out += n;
    }
    return far;
}

// The decoder copies strings from the pixels it decoded last; a stream whose table stays
// full for far longer than that keeps using strings written long before, which it rebuilds
// from the table. Solid colour gives the longest strings, each one the code being defined.
TEST(LzwStreams, StringsFromFarBackAndLongStrings) {
    struct Case {
        const char* what;
        int width, height;
        bool solid, interlaced;
        bool farReuses;
    };
    const Case cases[] = {
        {"noise, 2048 wide", 2048, 320, false, false, true},
        {"noise, odd width, interlaced", 1999, 330, false, true, true},
        {"solid", 2048, 300, true, false, false},
        {"solid, interlaced, narrow", 3, 200001, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = c.width * c.height;
        std::vector<std::uint8_t> pixels =
            c.solid ? std::vector<std::uint8_t>(static_cast<std::size_t>(count), 5)
                    : RandomPixels(count, 16, 21);
        LzwOptions options;
        options.ClearWhenFull = false;
        const Stream s = MakeStream(c.width, c.height, 16, pixels, 4, options, {}, c.interlaced);
        const int far = FarReuses(EncodeLzw(FileOrderPixels(s.picture.Image), 4, options), 4,
                                  static_cast<std::size_t>(lzw::DecodeWindowBytes));
        EXPECT_EQ(far > 100, c.farReuses) << far;
        const Decoded decoded = Decode(s);
        EXPECT_EQ(decoded.raster, s.picture.Image.Pixels);
        EXPECT_EQ(decoded.raster, Reference(s));
    }
}

TEST(LzwStreams, ClearCodesWhenTheTableFillsAndACodeSizeOfEight) {
    const int width = 300, height = 200;
    LzwOptions options;
    options.ClearWhenFull = true;
    const Stream s =
        MakeStream(width, height, 256, RandomPixels(width * height, 256, 5), 8, options);
    const Decoded decoded = Decode(s);
    EXPECT_EQ(decoded.raster, s.picture.Image.Pixels);
    EXPECT_EQ(DecodeWithGiflib(s.gif).Pixels, s.picture.Image.Pixels);
}

TEST(LzwStreams, FirstCodeWithoutAClearCodeIsTakenAsAfterAClear) {
    LzwOptions options;
    options.LeadingClear = false;
    const int width = 40, height = 30;
    const Stream s = MakeStream(width, height, 16, TestPattern(width, height, 16, 2), 4, options);
    const Decoded decoded = Decode(s);
    EXPECT_EQ(decoded.raster, s.picture.Image.Pixels);
    EXPECT_EQ(decoded.raster, Reference(s));
}

// The code being defined stands for the previous string followed by its own first pixel.
TEST(LzwStreams, CodeBeingDefined) {
    Stream s;
    s.codeSize = 2;  // clear 4, end 5, first free code 6
    s.picture.ScreenWidth = s.picture.Image.Width = 7;
    s.picture.ScreenHeight = s.picture.Image.Height = 1;
    s.picture.GlobalTable = TestPalette(4);
    // 1 | 2 (6 = 1 2) | 7 = 2 2, being defined | 8 = 2 2 2, being defined | end
    const std::vector<LzwCode> codes = {{4, 3}, {1, 3}, {2, 3}, {7, 3}, {8, 4}, {5, 4}};
    s.gif = AssembleGif(s.picture, 2, SubBlocks(PackCodes(codes)));
    s.offset = ImageDataOffset(s.gif);
    const Decoded decoded = DecodeWithProgram(s.gif, s.offset, 2, 7, 1, false);
    EXPECT_EQ(decoded.raster, (std::vector<std::uint8_t>{1, 2, 2, 2, 2, 2, 2}));
}

// Rows are written as they complete, in the file's row order; a stream that ends inside a
// row leaves that row as it was. k = the number of rows the stream holds, plus half a row.
struct PartialCase {
    int height;
    int rows;
};

class InterlacedOrder : public ::testing::TestWithParam<PartialCase> {};

TEST_P(InterlacedOrder, CompletedRowsGoToTheirPlaces) {
    const auto [height, rows] = GetParam();
    const int width = 6;
    GifImage image;
    image.Width = width;
    image.Height = height;
    image.Interlaced = true;
    image.Pixels = TestPattern(width, height, 16, 4);
    std::vector<std::uint8_t> stored = FileOrderPixels(image);
    stored.resize(static_cast<std::size_t>(rows) * width + width / 2);
    GifPicture picture;
    picture.ScreenWidth = width;
    picture.ScreenHeight = height;
    picture.GlobalTable = TestPalette(16);
    picture.Image = image;
    const auto gif = AssembleGif(picture, 4, SubBlocks(PackCodes(EncodeLzw(stored, 4))));
    const Decoded decoded = DecodeWithProgram(gif, ImageDataOffset(gif), 4, width, height, true);

    const std::vector<int> order = InterlacedRowOrder(height);
    for (int i = 0; i < height; ++i) {
        const int y = order[static_cast<std::size_t>(i)];
        const auto got = std::vector<std::uint8_t>(decoded.raster.begin() + y * width,
                                                   decoded.raster.begin() + (y + 1) * width);
        if (i < rows) {
            EXPECT_EQ(got, std::vector<std::uint8_t>(image.Pixels.begin() + y * width,
                                                     image.Pixels.begin() + (y + 1) * width))
                << "row " << y;
        } else {
            EXPECT_EQ(got, std::vector<std::uint8_t>(width, Fill)) << "row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, InterlacedOrder,
                         ::testing::Values(PartialCase{10, 0}, PartialCase{10, 1},
                                           PartialCase{10, 2}, PartialCase{10, 3},
                                           PartialCase{10, 5}, PartialCase{10, 9},
                                           PartialCase{3, 1}, PartialCase{3, 2}),
                         [](const ::testing::TestParamInfo<PartialCase>& param) {
                             return std::to_string(param.param.height) + "rows_" +
                                    std::to_string(param.param.rows) + "complete";
                         });

// The decoder hands an interlaced image's rows over in the four passes' order (every 8th row
// from 0, every 8th from 4, every 4th from 2, every 2nd from 1), passing over passes that start
// below the picture; each row gets the pixels that the file gives it.
TEST(LzwOrder, TenAndThreeRows) {
    const std::pair<int, std::vector<int>> cases[] = {
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {2, {0, 1}},
        {1, {0}},
    };
    const int width = 6;
    for (const auto& [height, order] : cases) {
        SCOPED_TRACE(height);
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            pixels.insert(pixels.end(), width, static_cast<std::uint8_t>(y));
        const Stream s = MakeStream(width, height, 16, pixels, 4, {}, {}, true);
        auto decoder = std::make_unique<lzw::LzwDecoder>();
        MemorySource source(std::span(s.gif).subspan(s.offset));
        MemorySink sink(width, height, Fill);
        lzw::DecodeImage(*decoder, source, sink, 4, width, height, true);
        EXPECT_EQ(sink.order, order);
        EXPECT_EQ(sink.raster, pixels);
        EXPECT_FALSE(sink.misused);
    }
    // The fixtures write interlaced files in the same order.
    EXPECT_EQ(InterlacedRowOrder(10), cases[0].second);
}

TEST(LzwStreams, PixelsPastTheLastRowAreDropped) {
    for (const bool interlaced : {false, true}) {
        const int width = 20, height = 9;
        std::vector<std::uint8_t> pixels = TestPattern(width, height * 3, 16, 9);
        Stream s = MakeStream(width, height * 3, 16, pixels, 4, {}, {}, false);
        const Decoded decoded = DecodeWithProgram(s.gif, s.offset, 4, width, height, interlaced);
        ASSERT_EQ(decoded.raster.size(), static_cast<std::size_t>(width * height));
        EXPECT_EQ(decoded.raster, ReferenceDecode(std::span(s.gif).subspan(s.offset), 4, width,
                                                  height, interlaced));
        EXPECT_EQ(s.gif[decoded.position], ';');
    }
}

TEST(LzwStreams, EndCodeBeforeTheEndOfTheDataLeavesTheFileAfterTheData) {
    const int width = 30, height = 20;
    GifPicture picture = MakePicture(width, height, 16);
    std::vector<std::uint8_t> data = PackCodes(EncodeLzw(picture.Image.Pixels, 4));
    data.insert(data.end(), 700, 0x5A);  // padding after the end code, over several sub-blocks
    const auto gif = AssembleGif(picture, 4, SubBlocks(data));
    const Decoded decoded = DecodeWithProgram(gif, ImageDataOffset(gif), 4, width, height, false);
    EXPECT_EQ(decoded.raster, picture.Image.Pixels);
    EXPECT_EQ(decoded.position, gif.size() - 1);
}

// An end code ends the image where it stands, also before its last row: codes after it (here
// a whole second stream for the remaining rows) are data past the image and decode nothing.
TEST(LzwStreams, EndCodeInTheMiddleOfTheRowsEndsTheImage) {
    const int width = 4, height = 6, rowsBefore = 3;
    const std::vector<std::uint8_t> pixels = TestPattern(width, height, 16, 6);
    const auto split = pixels.begin() + rowsBefore * width;
    std::vector<LzwCode> codes = EncodeLzw(std::vector<std::uint8_t>(pixels.begin(), split), 4);
    ASSERT_EQ(codes.back().Value, 17);  // the end code, after three rows
    const std::vector<LzwCode> after = EncodeLzw(std::vector<std::uint8_t>(split, pixels.end()), 4);
    codes.insert(codes.end(), after.begin(), after.end());
    GifPicture picture;
    picture.ScreenWidth = picture.Image.Width = width;
    picture.ScreenHeight = picture.Image.Height = height;
    picture.GlobalTable = TestPalette(16);
    const auto gif = AssembleGif(picture, 4, SubBlocks(PackCodes(codes)));
    const std::size_t offset = ImageDataOffset(gif);
    const Decoded decoded = DecodeWithProgram(gif, offset, 4, width, height, false);

    std::vector<std::uint8_t> expected(pixels.begin(), split);
    expected.resize(pixels.size(), Fill);
    EXPECT_EQ(decoded.raster, expected);
    EXPECT_EQ(decoded.raster,
              ReferenceDecode(std::span(gif).subspan(offset), 4, width, height, false));
    // The rest of the data is passed over: the file goes on at the trailer.
    EXPECT_EQ(gif[decoded.position], ';');
}

TEST(LzwStreams, StreamCutShortKeepsCompletedRows) {
    const int width = 64, height = 64;
    const GifPicture picture = MakePicture(width, height, 16);
    const std::vector<std::uint8_t> full = EncodeGif(picture);
    const std::size_t offset = ImageDataOffset(full);
    for (const std::size_t keep :
         {offset, offset + 1, offset + 40, offset + 333, full.size() - 20}) {
        const std::vector<std::uint8_t> cut(full.begin(),
                                            full.begin() + static_cast<std::ptrdiff_t>(keep));
        const Decoded decoded = DecodeWithProgram(cut, offset, 4, width, height, false);
        EXPECT_EQ(decoded.raster,
                  ReferenceDecode(std::span(cut).subspan(offset), 4, width, height, false));
        EXPECT_EQ(decoded.position, cut.size());
        // Rows are either the picture's or untouched, the written ones first.
        int written = 0;
        while (written < height && std::equal(decoded.raster.begin() + written * width,
                                              decoded.raster.begin() + (written + 1) * width,
                                              picture.Image.Pixels.begin() + written * width))
            ++written;
        EXPECT_TRUE(std::all_of(decoded.raster.begin() + written * width, decoded.raster.end(),
                                [](std::uint8_t b) { return b == Fill; }))
            << "cut at " << keep;
        EXPECT_LT(written, height);
    }
}

TEST(LzwStreams, CodeSizeOrRowOutsideTheLimitsDecodesNothing) {
    const GifPicture picture = MakePicture(16, 4, 4);
    const std::vector<std::uint8_t> gif = EncodeGif(picture);
    const std::size_t offset = ImageDataOffset(gif);
    struct Case {
        int codeSize, width, height;
    };
    for (const Case c : {Case{0, 16, 4}, Case{1, 16, 4}, Case{9, 16, 4}, Case{12, 16, 4},
                         Case{2, 0, 4}, Case{2, 16, 0}, Case{2, 2049, 1}}) {
        const Decoded decoded =
            DecodeWithProgram(gif, offset, c.codeSize, c.width, c.height, false);
        EXPECT_TRUE(std::all_of(decoded.raster.begin(), decoded.raster.end(),
                                [](std::uint8_t b) { return b == Fill; }));
        EXPECT_EQ(decoded.position, offset) << "code size " << c.codeSize;
    }
}

// Damaged code streams: whatever the bits, the decoding ends, writes no byte outside the
// image and agrees with the reference.
TEST(LzwStreams, RandomDataEndsAndStaysInsideTheImage) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const int codeSize = 2 + static_cast<int>(seed % 7);
        const int width = 13 + static_cast<int>(seed % 29), height = 7 + static_cast<int>(seed % 5);
        std::vector<std::uint8_t> data =
            RandomPixels(3000 + static_cast<int>(seed) * 37, 256, seed);
        // Start most streams with a clear code so they get somewhere.
        if (seed % 3 != 0)
            data[0] =
                static_cast<std::uint8_t>((data[0] & ~((2 << codeSize) - 1)) | (1 << codeSize));
        GifPicture picture;
        picture.ScreenWidth = picture.Image.Width = width;
        picture.ScreenHeight = picture.Image.Height = height;
        const auto gif = AssembleGif(picture, codeSize, SubBlocks(data));
        const std::size_t offset = ImageDataOffset(gif);
        const bool interlaced = seed % 2 == 0;
        const Decoded decoded = DecodeWithProgram(gif, offset, codeSize, width, height, interlaced);
        ASSERT_EQ(decoded.raster.size(), static_cast<std::size_t>(width * height)) << seed;
        EXPECT_EQ(decoded.raster, ReferenceDecode(std::span(gif).subspan(offset), codeSize, width,
                                                  height, interlaced))
            << "seed " << seed;
        EXPECT_LE(decoded.position, gif.size());
    }
}

TEST(LzwStreams, CodesPastTheTableAndUndefinedFirstCodes) {
    struct Case {
        const char* what;
        std::vector<LzwCode> codes;
        std::vector<std::uint8_t> pixels;  // of a 6 x 1 image; Fill where nothing comes
    };
    const std::uint8_t F = Fill;
    const std::vector<Case> cases = {
        // 3, then 31 (far past the next code 18) counts as 18 = 3 3, then 30 as 19 = 3 3 3.
        {"past the table", {{16, 5}, {3, 5}, {31, 5}, {30, 5}, {17, 5}}, {3, 3, 3, 3, 3, 3}},
        // A first code that stands for no string yet ends the decoding.
        {"undefined first", {{16, 5}, {20, 5}, {3, 5}, {17, 5}}, {F, F, F, F, F, F}},
        {"end first", {{17, 5}, {3, 5}}, {F, F, F, F, F, F}},
        // After a clear in the middle, an undefined code ends it; the row stays unwritten.
        {"undefined after clear",
         {{16, 5}, {1, 5}, {2, 5}, {16, 5}, {19, 5}, {17, 5}},
         {F, F, F, F, F, F}},
        {"clear twice", {{16, 5}, {16, 5}, {1, 5}, {18, 5}, {19, 5}, {17, 5}}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        GifPicture picture;
        picture.ScreenWidth = picture.Image.Width = 6;
        picture.ScreenHeight = picture.Image.Height = 1;
        const auto gif = AssembleGif(picture, 4, SubBlocks(PackCodes(c.codes)));
        const Decoded decoded = DecodeWithProgram(gif, ImageDataOffset(gif), 4, 6, 1, false);
        EXPECT_EQ(decoded.raster, c.pixels) << c.what;
    }
}

}  // namespace
