#include "lzw/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace lzw {

namespace {

constexpr int MaxCodeWidth = 12;
constexpr int PassStart[4] = {0, 4, 2, 1};
constexpr int PassStep[4] = {8, 8, 4, 2};
constexpr int StreamStart = 256;  // window offset of the first decoded pixel
constexpr int SlideAt = StreamStart + DecodeWindowBytes;
constexpr std::size_t PackedBytes = 4096;  // Packed's data; the rest pads the 8-byte reads
constexpr std::int64_t NoString = -1;
constexpr std::int64_t LeftWindow = std::numeric_limits<std::int64_t>::min();

constexpr std::int64_t PlaceOf(int offset, int length) {
    return static_cast<std::int64_t>(offset) * 65536 + length;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 8);
    } else {
        v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    }
    return v;
}

// 16 bytes through a register: the two ranges may overlap.
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t chunk[16];
    std::memcpy(chunk, from, 16);
    std::memcpy(to, chunk, 16);
}

// Copies a string of `length` pixels that ends at or before `to`, 16 bytes at a time: up to 15
// bytes past its end are written with whatever follows it, and are overwritten later.
inline void CopyString(std::uint8_t* to, const std::uint8_t* from, int length) {
    Copy16(to, from);
    for (int i = 16; i < length; i += 16) Copy16(to + i, from + i);
}

// One decoding. The hot loop keeps its state in locals (byte stores into the window could
// otherwise be taken to change it); the rare paths work on the members.
class Decoding {
  public:
    Decoding(LzwDecoder& d, ByteSource& source, RowSink& sink, int width, int height,
             bool interlaced)
        : d_(d),
          source_(source),
          sink_(sink),
          width_(width),
          height_(height),
          interlaced_(interlaced) {}

    void Run(int codeSize);
    void Finish();

  private:
    bool Available() { return pos_ < fill_ || Refill(); }
    bool Refill();
    void Unblock();
    [[gnu::noinline]] bool MoreBits(std::uint64_t& bitBuffer, int& bitCount, int codeWidth);
    [[gnu::noinline]] bool CompleteRows(int out);
    [[gnu::noinline]] int Slide(int out, int firstFree, int nextCode, int clearCode);

    LzwDecoder& d_;
    ByteSource& source_;
    RowSink& sink_;
    const int width_, height_;
    const bool interlaced_;
    const std::uint8_t* input_ = nullptr;  // the current block
    std::size_t fill_ = 0;                 // its size
    std::size_t pos_ = 0;                  // its next unconsumed byte
    std::size_t blockLeft_ = 0;            // data bytes left in the current sub-block
    bool dataEnded_ = false;               // the block terminator is next
    std::size_t packedPos_ = 0, packedEnd_ = 0;
    int rowEnd_ = 0;  // window offset past the row being decoded
    int y_ = 0, pass_ = 0;
};

bool Decoding::Refill() {
    const std::span<const std::uint8_t> block = source_.NextBlock();
    input_ = block.data();
    fill_ = block.size();
    pos_ = 0;
    return fill_ > 0;
}

// Appends the data bytes left in the current block to Packed, up to its size; stops before
// a block terminator, which stays unconsumed.
void Decoding::Unblock() {
    while (packedEnd_ < PackedBytes && pos_ < fill_) {
        if (blockLeft_ == 0) {
            if (dataEnded_) return;
            const std::uint8_t count = input_[pos_];
            if (count == 0) {
                dataEnded_ = true;
                return;
            }
            ++pos_;
            blockLeft_ = count;
            continue;
        }
        const std::size_t n = std::min({blockLeft_, fill_ - pos_, PackedBytes - packedEnd_});
        std::memcpy(d_.Packed.data() + packedEnd_, input_ + pos_, n);
        packedEnd_ += n;
        pos_ += n;
        blockLeft_ -= n;
    }
}

// Fewer than 8 bytes left in Packed: refills it from the current block, and takes the next
// block only once a code needs bits that no earlier byte holds (as a byte-by-byte reader
// would). False when the data ends before the code.
bool Decoding::MoreBits(std::uint64_t& bitBuffer, int& bitCount, int codeWidth) {
    std::uint8_t* const packed = d_.Packed.data();
    const std::size_t rest = packedEnd_ - packedPos_;
    std::memmove(packed, packed + packedPos_, rest);
    packedPos_ = 0;
    packedEnd_ = rest;
    Unblock();
    if (packedEnd_ - packedPos_ >= 8) {
        bitBuffer |= Load64(packed + packedPos_) << bitCount;
        packedPos_ += static_cast<std::size_t>((63 - bitCount) >> 3);
        bitCount |= 56;
        return true;
    }
    while (bitCount < codeWidth) {
        if (packedPos_ < packedEnd_) {
            bitBuffer |= static_cast<std::uint64_t>(packed[packedPos_++]) << bitCount;
            bitCount += 8;
            continue;
        }
        if (dataEnded_ || !Refill()) return false;
        packedPos_ = packedEnd_ = 0;
        Unblock();
    }
    return true;
}

// Hands every row that ends at or before window offset `out` to the sink; false once the last
// row of the image is written, so that a stream with more pixels than the image writes
// nothing else.
bool Decoding::CompleteRows(int out) {
    while (out >= rowEnd_) {
        sink_.WriteRow(y_, std::span<const std::uint8_t>(d_.Window.data() + rowEnd_ - width_,
                                                         static_cast<std::size_t>(width_)));
        rowEnd_ += width_;
        if (!interlaced_) {
            if (++y_ == height_) return false;
            continue;
        }
        y_ += PassStep[pass_];
        while (y_ >= height_) {
            if (++pass_ == 4) return false;
            y_ = PassStart[pass_];  // a pass that starts past the bottom is passed over
        }
    }
    return true;
}

// The window is full: its newest DecodeKeptBytes move to its start, and the strings that
// lie before them are marked as gone. Returns how far everything moved.
int Decoding::Slide(int out, int firstFree, int nextCode, int clearCode) {
    std::uint8_t* const window = d_.Window.data();
    std::int64_t* const place = d_.Place.data();
    const int keepFrom = out - DecodeKeptBytes;
    const int shift = keepFrom - StreamStart;
    std::memmove(window + StreamStart, window + keepFrom, DecodeKeptBytes);
    for (int i = 0; i < clearCode; ++i) place[i] = PlaceOf(i, 1);
    for (int code = firstFree; code < nextCode; ++code) {
        const std::int64_t entry = place[code];
        if (entry < 0) continue;
        place[code] =
            (entry >> 16) >= keepFrom ? entry - PlaceOf(shift, 0) : LeftWindow + (entry & 0xFFFF);
    }
    rowEnd_ -= shift;
    return shift;
}

void Decoding::Run(int codeSize) {
    std::int64_t* const place = d_.Place.data();
    std::uint32_t* const chain = d_.Chain.data();
    std::uint8_t* const window = d_.Window.data();
    const std::uint8_t* const packed = d_.Packed.data();

    const int clearCode = 1 << codeSize;
    const int endCode = clearCode + 1;
    for (int i = 0; i < StreamStart; ++i) window[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < clearCode; ++i) {
        place[i] = PlaceOf(i, 1);
        chain[i] = static_cast<std::uint32_t>(i) << 16;
    }
    std::fill(place + clearCode, place + LzwTableSize + 1, NoString);

    // Right after a clear code (and at the start) there is no previous string: the next code
    // must be a single pixel, and the entry it would add goes to the end code's slot, which
    // keeps it negative, so that nextCode ends up at the first free code.
    int nextCode = endCode;
    int codeWidth = codeSize + 1;
    int codeLimit = 1 << codeWidth;
    std::uint64_t codeMask = (1u << codeWidth) - 1;
    int oldCode = 0, prevOut = -1, prevLength = 0;

    std::uint64_t bitBuffer = 0;  // codes are packed lowest bit first
    int bitCount = 0;
    std::size_t packedPos = packedPos_, packedEnd = packedEnd_;
    int out = StreamStart;
    int rowEnd = StreamStart + width_;  // past the row being decoded

    for (;;) {
        if (packedPos + 8 <= packedEnd) {
            bitBuffer |= Load64(packed + packedPos) << bitCount;
            packedPos += static_cast<std::size_t>((63 - bitCount) >> 3);
            bitCount |= 56;
        } else {
            packedPos_ = packedPos;
            std::uint64_t buffer = bitBuffer;
            int count = bitCount;
            const bool more = MoreBits(buffer, count, codeWidth);
            bitBuffer = buffer;
            bitCount = count;
            packedPos = packedPos_;
            packedEnd = packedEnd_;
            if (!more) break;
        }
        int code = static_cast<int>(bitBuffer & codeMask);
        bitBuffer >>= codeWidth;
        bitCount -= codeWidth;

        const std::int64_t entry = place[code];
        int length;
        if (entry >= 0) [[likely]] {
            length = static_cast<int>(entry & 0xFFFF);
            CopyString(window + out, window + (entry >> 16), length);
        } else {
            if (code == clearCode) {
                std::fill(place + clearCode, place + std::min(nextCode + 1, LzwTableSize + 1),
                          NoString);
                nextCode = endCode;
                codeWidth = codeSize + 1;
                codeLimit = 1 << codeWidth;
                codeMask = (1u << codeWidth) - 1;
                prevOut = -1;
                continue;
            }
            if (code == endCode) break;
            if (code >= nextCode) {
                // Only a single pixel can come first; anything else has no string to stand for.
                if (prevOut < 0) break;
                // The code being defined (a code past it is damage, taken as that code): the
                // previous string and its own first pixel.
                code = nextCode;
                length = prevLength + 1;
                CopyString(window + out, window + prevOut, prevLength);
                window[out + prevLength] = window[out];
            } else {
                // Unused since its string left the window: rebuilt from its end.
                length = static_cast<int>(entry & 0xFFFF);
                int link = code;
                for (int i = length - 1; i >= 0; --i) {
                    window[out + i] = static_cast<std::uint8_t>(chain[link] >> 16);
                    link = static_cast<int>(chain[link] & 0xFFFF);
                }
            }
        }
        // The new entry is the previous string plus this string's first pixel. A full table
        // takes no entries (they go to the spare slot past it): the stream goes on with 12-bit
        // codes until it clears.
        place[nextCode] = PlaceOf(prevOut, prevLength + 1);
        chain[nextCode] = static_cast<std::uint32_t>(oldCode) | std::uint32_t{window[out]} << 16;
        nextCode += nextCode < LzwTableSize ? 1 : 0;
        if (nextCode == codeLimit) [[unlikely]] {
            if (codeWidth < MaxCodeWidth) {
                ++codeWidth;
                codeLimit <<= 1;
                codeMask = (1u << codeWidth) - 1;
            } else {
                codeLimit = LzwTableSize + 1;
            }
        }
        // The string was just written here: later copies take it from its newest place.
        place[code] = PlaceOf(out, length);
        oldCode = code;
        prevOut = out;
        prevLength = length;
        out += length;
        if (out >= rowEnd) [[unlikely]] {
            rowEnd_ = rowEnd;
            if (!CompleteRows(out)) break;
            if (out >= SlideAt) {
                const int shift = Slide(out, endCode + 1, nextCode, clearCode);
                out -= shift;
                prevOut -= shift;
            }
            rowEnd = rowEnd_;
        }
    }
    packedPos_ = packedPos;
}

// Passes over what is left of the image data, its terminator included, and gives the source
// back what lies after it.
void Decoding::Finish() {
    for (;;) {
        while (blockLeft_ > 0) {
            if (!Available()) break;
            const std::size_t n = std::min(blockLeft_, fill_ - pos_);
            pos_ += n;
            blockLeft_ -= n;
        }
        if (blockLeft_ > 0 || !Available()) break;
        const std::uint8_t count = input_[pos_++];
        if (count == 0) break;
        blockLeft_ = count;
    }
    source_.GiveBack(fill_ - pos_);
}

}  // namespace

void DecodeImage(LzwDecoder& decoder, ByteSource& source, RowSink& sink, int codeSize, int width,
                 int height, bool interlaced) {
    if (codeSize < 2 || codeSize > 8) return;
    if (width < 1 || width > DecodeRowBytes || height < 1) return;
    Decoding decoding(decoder, source, sink, width, height, interlaced);
    decoding.Run(codeSize);
    decoding.Finish();
}

}  // namespace lzw
