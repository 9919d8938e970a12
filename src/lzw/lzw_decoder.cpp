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
    // The bit buffer: count bits are waiting in buffer's low bits; count < 0 when the data
    // ended before a code.
    struct Bits {
        std::uint64_t buffer;
        int count;
    };

    bool Available() { return pos_ < fill_ || Refill(); }
    bool Refill();
    void Unblock();
    [[gnu::noinline]] Bits MoreBits(Bits bits, int codeWidth);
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
// would). Returns a count below zero when the data ends before the code.
Decoding::Bits Decoding::MoreBits(Bits bits, int codeWidth) {
    std::uint8_t* const packed = d_.Packed.data();
    const std::size_t rest = packedEnd_ - packedPos_;
    std::memmove(packed, packed + packedPos_, rest);
    packedPos_ = 0;
    packedEnd_ = rest;
    Unblock();
    if (packedEnd_ - packedPos_ >= 8) {
        bits.buffer |= Load64(packed + packedPos_) << bits.count;
        packedPos_ += static_cast<std::size_t>((63 - bits.count) >> 3);
        bits.count |= 56;
        return bits;
    }
    while (bits.count < codeWidth) {
        if (packedPos_ < packedEnd_) {
            bits.buffer |= static_cast<std::uint64_t>(packed[packedPos_++]) << bits.count;
            bits.count += 8;
            continue;
        }
        if (dataEnded_ || !Refill()) return {0, -1};
        packedPos_ = packedEnd_ = 0;
        Unblock();
    }
    return bits;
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
    // One base for every table, so the hot loop spends no registers on their addresses.
    LzwDecoder& d = d_;
    const int clearCode = 1 << codeSize;
    const int endCode = clearCode + 1;
    for (int i = 0; i < StreamStart; ++i)
        d.Window[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < clearCode; ++i) {
        d.Place[static_cast<std::size_t>(i)] = PlaceOf(i, 1);
        d.Suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    std::fill(d.Place.begin() + clearCode, d.Place.end(), NoString);

    // Right after a clear code (and at the start) there is no previous string: the next code
    // must be a single pixel, and the entry it would add goes to the end code's slot, which
    // keeps it negative, so that nextCode ends up at the first free code.
    const std::size_t firstWidth = static_cast<std::size_t>(codeSize) + 1;
    std::size_t nextCode = static_cast<std::size_t>(endCode);
    std::size_t codeWidth = firstWidth;
    // The entry the next code adds, but for its last pixel: where the previous string was
    // written, and its length plus one; negative when there is no previous string. Its
    // prefix code is written to Prefix as soon as the previous code is known.
    std::int64_t pending = PlaceOf(-1, 1);

    Bits bits{0, 0};  // codes are packed lowest bit first
    std::size_t packedPos = packedPos_;
    std::size_t out = StreamStart;
    rowEnd_ = StreamStart + width_;

    for (;;) {
        if (packedPos + 8 <= packedEnd_) {
            bits.buffer |= Load64(d.Packed.data() + packedPos) << bits.count;
            packedPos += static_cast<std::size_t>((63 - bits.count) >> 3);
            bits.count |= 56;
        } else {
            packedPos_ = packedPos;
            bits = MoreBits(bits, static_cast<int>(codeWidth));
            packedPos = packedPos_;
            if (bits.count < 0) break;
        }
        // A full table keeps 12-bit codes.
        const std::size_t codeLimit = std::size_t{1} << codeWidth;
        std::size_t code = bits.buffer & (codeLimit - 1);
        bits.buffer >>= codeWidth;
        bits.count -= static_cast<int>(codeWidth);

        std::uint8_t* const to = d.Window.data() + out;
        const std::int64_t entry = d.Place[code];
        std::size_t length;
        if (entry >= 0) [[likely]] {
            length = static_cast<std::size_t>(entry & 0xFFFF);
            CopyString(to, d.Window.data() + (entry >> 16), static_cast<int>(length));
        } else {
            if (code == static_cast<std::size_t>(clearCode)) {
                std::fill(d.Place.begin() + clearCode,
                          d.Place.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                nextCode + 1, std::size_t{LzwTableSize} + 1)),
                          NoString);
                nextCode = static_cast<std::size_t>(endCode);
                codeWidth = firstWidth;
                pending = PlaceOf(-1, 1);
                continue;
            }
            if (code == static_cast<std::size_t>(endCode)) break;
            if (code >= nextCode) {
                // Only a single pixel can come first; anything else has no string to stand for.
                if (pending < 0) break;
                // The code being defined (a code past it is damage, taken as that code): the
                // previous string and its own first pixel.
                code = nextCode;
                length = static_cast<std::size_t>(pending & 0xFFFF);
                CopyString(to, d.Window.data() + (pending >> 16), static_cast<int>(length) - 1);
                to[length - 1] = to[0];
            } else {
                // Unused since its string left the window: rebuilt from its end.
                length = static_cast<std::size_t>(entry & 0xFFFF);
                std::size_t link = code;
                for (std::size_t i = length; i-- > 0;) {
                    to[i] = d.Suffix[link];
                    link = d.Prefix[link];
                }
            }
        }
        // The new entry is the previous string plus this string's first pixel. A full table
        // takes no entries (they go to the spare slot past it): the stream goes on with 12-bit
        // codes until it clears.
        d.Place[nextCode] = pending;
        d.Suffix[nextCode] = to[0];
        nextCode += nextCode < LzwTableSize ? 1 : 0;
        if (nextCode == codeLimit && codeWidth < MaxCodeWidth) [[unlikely]]
            ++codeWidth;
        d.Prefix[nextCode] = static_cast<std::uint16_t>(code);
        // The string was just written here: later copies take it from its newest place.
        const std::int64_t here = PlaceOf(static_cast<int>(out), static_cast<int>(length));
        d.Place[code] = here;
        pending = here + 1;
        out += length;
        if (out >= static_cast<std::size_t>(rowEnd_)) [[unlikely]] {
            if (!CompleteRows(static_cast<int>(out))) break;
            if (out >= SlideAt) {
                const int shift = Slide(static_cast<int>(out), endCode + 1,
                                        static_cast<int>(nextCode), clearCode);
                out -= static_cast<std::size_t>(shift);
                pending -= PlaceOf(shift, 0);
            }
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
