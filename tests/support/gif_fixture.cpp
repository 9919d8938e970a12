/*
 * Builds GIF files for the tests in two ways: through giflib in EncodeGif, or by hand with
 * EncodeLzw, PackCodes, SubBlocks and AssembleGif, which lets a test choose code widths, clears,
 * end codes and sub-block lengths itself. MakePicture fills a GifPicture from TestPalette and
 * TestPattern, and DecodeWithGiflib reads a file back through giflib. ImageDataOffset finds the
 * image data inside an assembled file so a test can change it there. The giflib callbacks get
 * their vector or SpanSource through the handle's UserData.
 */
#include "support/gif_fixture.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {

// Smallest bit count of at least 1 whose power of two holds `entries`: 16 gives 4, 17 gives 5, and
// 0 or 1 give 1.
int BitsFor(std::size_t entries) {
    int bits = 1;
    while ((std::size_t{1} << bits) < entries) ++bits;
    return bits;
}

// An empty table gives null, which giflib takes as no table; a null from giflib is reported as a
// size that is no power of two.
ColorMapObject* MakeMap(const std::vector<Rgb8>& table) {
    if (table.empty()) return nullptr;
    std::vector<GifColorType> colours(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        colours[i] = {table[i].R, table[i].G, table[i].B};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), colours.data());
    if (map == nullptr) throw std::runtime_error("colour table size must be a power of two");
    return map;
}

// UserData is the vector given to EGifOpen; every byte is appended and all n are reported as
// written.
int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Read cursor for DGifOpen: pos counts the bytes already handed out.
struct SpanSource {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
};

// The count is clamped to what is left, so asking for 10 with 4 left copies 4 and never reads past
// the span.
int ReadFromSpan(GifFileType* gif, GifByteType* buf, int n) {
    auto* source = static_cast<SpanSource*>(gif->UserData);
    const std::size_t count =
        std::min(static_cast<std::size_t>(n), source->data.size() - source->pos);
    std::memcpy(buf, source->data.data() + source->pos, count);
    source->pos += count;
    return static_cast<int>(count);
}

void Check(int result, const char* what) {
    if (result != GIF_OK) throw std::runtime_error(std::string("giflib: ") + what);
}

// Little-endian 16 bits, as GIF stores sizes: 640 gives 0x80, 0x02.
void PutWord(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutTable(std::vector<std::uint8_t>& out, const std::vector<Rgb8>& table) {
    for (const Rgb8& c : table) {
        out.push_back(c.R);
        out.push_back(c.G);
        out.push_back(c.B);
    }
}

// Shifts and multiplies mix the bits so that neighbouring inputs give unrelated outputs; the same
// input always gives the same value, which keeps TestPattern reproducible.
std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

// One image filling the whole screen, a global table of `colours` entries and no local table.
GifPicture MakePicture(int width, int height, int colours, bool interlaced, unsigned seed) {
    GifPicture picture;
    picture.ScreenWidth = width;
    picture.ScreenHeight = height;
    picture.GlobalTable = TestPalette(colours);
    picture.Image.Width = width;
    picture.Image.Height = height;
    picture.Image.Interlaced = interlaced;
    picture.Image.Pixels = TestPattern(width, height, colours, seed);
    return picture;
}

std::vector<std::uint8_t> EncodeGif(const GifPicture& picture) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (gif == nullptr) throw std::runtime_error("giflib: EGifOpen");
    // Version89 decides whether the header says 87a or 89a.
    EGifSetGifVersion(gif, picture.Version89);
    ColorMapObject* global = MakeMap(picture.GlobalTable);
    ColorMapObject* local = MakeMap(picture.Image.LocalTable);
    const GifImage& image = picture.Image;
    // The colour resolution follows the global table's size; without a table, 8 is used.
    const int resolution = global ? BitsFor(picture.GlobalTable.size()) : 8;
    // Any failure closes the handle and frees both maps before rethrowing, so nothing leaks.
    try {
        Check(EGifPutScreenDesc(gif, picture.ScreenWidth, picture.ScreenHeight, resolution, 0,
                                global),
              "EGifPutScreenDesc");
        for (const std::string& text : picture.CommentsBeforeImage)
            Check(EGifPutComment(gif, text.c_str()), "EGifPutComment");
        Check(EGifPutImageDesc(gif, image.Left, image.Top, image.Width, image.Height,
                               image.Interlaced, local),
              "EGifPutImageDesc");
        std::vector<GifPixelType> row(static_cast<std::size_t>(image.Width));
        std::vector<int> order(static_cast<std::size_t>(image.Height));
        // Lines go out in file order, so an interlaced image is fed in pass order while Pixels
        // stays top to bottom.
        if (image.Interlaced) {
            order = InterlacedRowOrder(image.Height);
        } else {
            for (int y = 0; y < image.Height; ++y) order[static_cast<std::size_t>(y)] = y;
        }
        for (int y : order) {
            std::copy_n(image.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.Width,
                        image.Width, row.begin());
            Check(EGifPutLine(gif, row.data(), image.Width), "EGifPutLine");
        }
    } catch (...) {
        EGifCloseFile(gif, &error);
        GifFreeMapObject(global);
        GifFreeMapObject(local);
        throw;
    }
    // The close result is checked only after the maps are freed, so a failed close still releases
    // them.
    const int closed = EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    Check(closed, "EGifCloseFile");
    return out;
}

GiflibImage DecodeWithGiflib(std::span<const std::uint8_t> file) {
    SpanSource source{file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromSpan, &error);
    if (gif == nullptr) throw std::runtime_error("giflib: DGifOpen");
    // A file without a single image is refused; only the first image is read.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        throw std::runtime_error("giflib: DGifSlurp");
    }
    GiflibImage result;
    result.ScreenWidth = gif->SWidth;
    result.ScreenHeight = gif->SHeight;
    const SavedImage& image = gif->SavedImages[0];
    result.Width = image.ImageDesc.Width;
    result.Height = image.ImageDesc.Height;
    result.Left = image.ImageDesc.Left;
    result.Top = image.ImageDesc.Top;
    result.Interlaced = image.ImageDesc.Interlace;
    // Width times Height bytes of the raster are copied; a local table is not read back.
    result.Pixels.assign(image.RasterBits,
                         image.RasterBits + static_cast<std::size_t>(result.Width) * result.Height);
    if (gif->SColorMap != nullptr) {
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            result.GlobalTable.push_back({c.Red, c.Green, c.Blue});
        }
    }
    DGifCloseFile(gif, &error);
    return result;
}

// Each channel is a 6-bit step times 4 plus a small offset, so entries differ: entry 0 is (1, 30,
// 255), entry 1 is (54, 146, 235).
std::vector<Rgb8> TestPalette(int colours) {
    std::vector<Rgb8> table(static_cast<std::size_t>(colours));
    for (int i = 0; i < colours; ++i) {
        table[static_cast<std::size_t>(i)] = {
            static_cast<std::uint8_t>(((i * 13) % 64) * 4 + 1 + i % 3),
            static_cast<std::uint8_t>(((i * 29 + 7) % 64) * 4 + 2),
            static_cast<std::uint8_t>((63 - (i * 5) % 64) * 4 + 3)};
    }
    return table;
}

// Bands of 16 rows alternate: every fourth band (rows 0-15, 64-79, ...) has runs 24 pixels wide,
// the rest stripes 2 to 6 wide, with about one pixel in eight replaced by a hashed colour. Every
// value stays below `colours`; for example y=0, x=50 gives 50/24 = 2.
std::vector<std::uint8_t> TestPattern(int width, int height, int colours, unsigned seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t h =
                Hash(static_cast<std::uint32_t>(y * 65599 + x) ^ (seed * 0x9e3779b9U));
            int v;
            if ((y / 16) % 4 == 0) {
                v = (x / 24 + y / 16) % colours;  // long runs
            } else {
                v = (x / (2 + y % 5) + y / 3) % colours;  // stripes
                if ((h & 7) == 0) v = static_cast<int>((h >> 8) % static_cast<unsigned>(colours));
            }
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(v);
        }
    }
    return pixels;
}

std::vector<LzwCode> EncodeLzw(std::span<const std::uint8_t> pixels, int codeSize,
                               LzwOptions options) {
    const int clearCode = 1 << codeSize;
    const int endCode = clearCode + 1;
    // A (prefix, pixel) pair is indexed as prefix shifted by codeSize plus the pixel; prefixes
    // stay below 4096, which sets the size.
    std::vector<int> dictionary(static_cast<std::size_t>(4096) << codeSize, -1);
    std::vector<LzwCode> codes;
    // The decoder's view: it defines an entry for every code but the first after a clear and
    // widens its codes when its next entry reaches the limit.
    int width = codeSize + 1;
    int decoderNext = endCode + 1;
    bool firstAfterClear = true;
    int encoderNext = endCode + 1;
    // Each code carries the width it is written with. The decoder defines no entry after the first
    // code following a clear, and widens when its next entry reaches the power of two. With
    // codeSize 2: clear 4, end 5, width 3 and next 6; the second code makes next 7, the third 8,
    // so the fourth is written 4 bits wide.
    auto emit = [&](int code) {
        codes.push_back({code, width});
        if (!firstAfterClear && decoderNext < 4096) {
            ++decoderNext;
            if (decoderNext == (1 << width) && width < 12) ++width;
        }
        firstAfterClear = false;
    };
    auto clear = [&]() {
        codes.push_back({clearCode, width});
        std::fill(dictionary.begin(), dictionary.end(), -1);
        width = codeSize + 1;
        decoderNext = endCode + 1;
        encoderNext = endCode + 1;
        firstAfterClear = true;
    };
    if (options.LeadingClear) {
        clear();
    }
    if (!pixels.empty()) {
        // Every pixel must lie below the clear code, or it could not be told apart from it.
        for (std::uint8_t p : pixels)
            if (p >= clearCode) throw std::runtime_error("pixel above the code size");
        int prefix = pixels[0];
        for (std::size_t i = 1; i < pixels.size(); ++i) {
            const std::size_t key = (static_cast<std::size_t>(prefix) << codeSize) | pixels[i];
            if (dictionary[key] >= 0) {
                prefix = dictionary[key];
                continue;
            }
            // The string read so far plus this pixel is unknown, so the string's code goes out and
            // the pair becomes a new entry.
            emit(prefix);
            // At 4096 entries the table is full: either a clear starts over, or codes keep coming
            // with no new entries.
            if (encoderNext < 4096) {
                dictionary[key] = encoderNext++;
            } else if (options.ClearWhenFull) {
                clear();
            }
            prefix = pixels[i];
        }
        emit(prefix);
    }
    // The end code takes whatever width the decoder has reached.
    if (options.EndCode) codes.push_back({endCode, width});
    return codes;
}

// Codes are packed low bit first: 4 then 1, both 3 bits wide, make 4 | 1<<3 = 12, one byte 0x0C.
std::vector<std::uint8_t> PackCodes(std::span<const LzwCode> codes) {
    std::vector<std::uint8_t> out;
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (const LzwCode& code : codes) {
        accumulator |= static_cast<std::uint32_t>(code.Value) << bits;
        bits += code.Width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    // Leftover bits fill one last byte, topped up with zeros.
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
    return out;
}

// firstLengths sets the first blocks' lengths, the rest are 255, each cut to what remains; 300
// bytes give blocks of 255 and 45, then the zero terminator. Empty data gives only the terminator.
std::vector<std::uint8_t> SubBlocks(std::span<const std::uint8_t> data,
                                    std::span<const int> firstLengths) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    std::size_t next = 0;
    while (pos < data.size()) {
        std::size_t length =
            next < firstLengths.size() ? static_cast<std::size_t>(firstLengths[next++]) : 255;
        length = std::min(length, data.size() - pos);
        if (length == 0 || length > 255) throw std::runtime_error("sub-block length out of range");
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    }
    out.push_back(0);
    return out;
}

// imageData must already be in sub-blocks; it goes in unchanged after the code size byte.
std::vector<std::uint8_t> AssembleGif(const GifPicture& picture, int codeSize,
                                      std::span<const std::uint8_t> imageData) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
    if (picture.Version89) out[4] = '9';
    PutWord(out, picture.ScreenWidth);
    PutWord(out, picture.ScreenHeight);
    if (picture.GlobalTable.empty()) {
        out.push_back(0);
    } else {
        const int bits = BitsFor(picture.GlobalTable.size());
        // Global table flag, colour resolution and size, each as bits minus 1: 16 entries give
        // 0x80 | 0x30 | 0x03 = 0xB3.
        out.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    }
    out.push_back(0);  // background
    out.push_back(0);  // aspect
    PutTable(out, picture.GlobalTable);
    // Each text becomes a comment extension (0x21, 0xFE) in sub-blocks.
    for (const std::string& text : picture.CommentsBeforeImage) {
        out.push_back(0x21);
        out.push_back(0xFE);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        const std::vector<std::uint8_t> blocks = SubBlocks(bytes);
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    const GifImage& image = picture.Image;
    out.push_back(',');
    PutWord(out, image.Left);
    PutWord(out, image.Top);
    PutWord(out, image.Width);
    PutWord(out, image.Height);
    std::uint8_t flags = image.Interlaced ? 0x40 : 0;
    if (!image.LocalTable.empty())
        flags |= static_cast<std::uint8_t>(0x80 | (BitsFor(image.LocalTable.size()) - 1));
    out.push_back(flags);
    PutTable(out, image.LocalTable);
    out.push_back(static_cast<std::uint8_t>(codeSize));
    out.insert(out.end(), imageData.begin(), imageData.end());
    out.push_back(';');
    return out;
}

// Returns the offset of the image data's first sub-block length, just past the code size byte.
std::size_t ImageDataOffset(std::span<const std::uint8_t> file) {
    auto at = [&](std::size_t pos) {
        if (pos >= file.size()) throw std::runtime_error("GIF file ends early");
        return file[pos];
    };
    auto tableBytes = [](std::uint8_t flags) {
        return (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : std::size_t{0};
    };
    // 6 signature bytes and a 7-byte screen descriptor whose flags are at offset 10, then a global
    // table of 3 times 2^(n+1) bytes.
    std::size_t pos = 13 + tableBytes(at(10));
    for (;;) {
        const std::uint8_t byte = at(pos++);
        // After the separator come 8 bytes of position and size, the flags, any local table and
        // the code size byte.
        if (byte == ',') return pos + 9 + tableBytes(at(pos + 8)) + 1;
        // Only extensions may come before the image; each is skipped by its label and sub-blocks
        // up to the zero length.
        if (byte != '!') throw std::runtime_error("GIF file: unexpected block");
        ++pos;  // label
        while (const std::uint8_t count = at(pos)) pos += count + 1u;
        ++pos;
    }
}

// The four GIF passes: a height of 10 gives rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
std::vector<int> InterlacedRowOrder(int height) {
    std::vector<int> order;
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
    return order;
}

}  // namespace testing_support
