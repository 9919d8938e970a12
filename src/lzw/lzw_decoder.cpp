#include "lzw/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lzw {

namespace {

constexpr int MaxCodeWidth = 12;
constexpr int PassStart[4] = {0, 4, 2, 1};
constexpr int PassStep[4] = {8, 8, 4, 2};

inline void Store4(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
        return;
    }
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Writes the string of code from start: its first four pixels (bytes past a shorter string
// are overwritten by what follows), then four at a time from its end back towards the head.
// The walk takes (length - 1) / 4 steps whatever the tables hold.
inline void WriteString(std::uint8_t* start, int code, int length, const std::uint32_t* head,
                        const std::uint32_t* tail, const std::uint64_t* shorter) {
    Store4(start, head[code]);
    std::uint8_t* end = start + length;
    while (length > 4) {
        Store4(end - 4, tail[code]);
        end -= 4;
        code = static_cast<int>(shorter[code] >> 48);
        length -= 4;
    }
}

// One decoding. The hot loop keeps its state in locals (byte stores into the row could
// otherwise be taken to change it); the rare paths, refilling the input and writing a row,
// work on the members.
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
    // The rare paths stay out of line: inlined, they crowd the hot loop's registers.
    bool Refill();
    [[gnu::noinline]] int TakeDataByte();
    [[gnu::noinline]] bool CompleteRow();
    [[gnu::noinline]] bool EmitAcrossRows(int code, int length, int& x);

    LzwDecoder& d_;
    ByteSource& source_;
    RowSink& sink_;
    const int width_, height_;
    const bool interlaced_;
    const std::uint8_t* input_ = nullptr;  // the current block
    std::size_t fill_ = 0;                 // its size
    std::size_t pos_ = 0;                  // its next unconsumed byte
    std::size_t blockLeft_ = 0;            // data bytes left in the current sub-block
    int y_ = 0, pass_ = 0;
};

bool Decoding::Refill() {
    const std::span<const std::uint8_t> block = source_.NextBlock();
    input_ = block.data();
    fill_ = block.size();
    pos_ = 0;
    return fill_ > 0;
}

// The next byte of the data sub-blocks, or -1 when the data ends: a block terminator (left
// unconsumed) or the end of the file.
int Decoding::TakeDataByte() {
    if (blockLeft_ == 0) {
        if (!Available()) return -1;
        const std::uint8_t count = input_[pos_];
        if (count == 0) return -1;
        ++pos_;
        blockLeft_ = count;
    }
    if (!Available()) return -1;
    --blockLeft_;
    return input_[pos_++];
}

// Writes the finished row at its place and picks the next one; false once the last row of the
// image is written, so that a stream with more pixels than the image writes nothing else.
bool Decoding::CompleteRow() {
    sink_.WriteRow(y_, std::span<const std::uint8_t>(d_.row.data(), width_));
    if (!interlaced_) return ++y_ < height_;
    y_ += PassStep[pass_];
    while (y_ >= height_) {
        if (++pass_ == 4) return false;
        y_ = PassStart[pass_];  // a pass that starts past the bottom is passed over
    }
    return true;
}

// A string that runs past the end of the row: expanded once into the spill area and handed
// out row by row.
bool Decoding::EmitAcrossRows(int code, int length, int& x) {
    WriteString(d_.spill.data(), code, length, d_.head.data(), d_.tail.data(), d_.shorter.data());
    const std::uint8_t* from = d_.spill.data();
    while (length > 0) {
        const int n = std::min(length, width_ - x);
        std::memcpy(d_.row.data() + x, from, static_cast<std::size_t>(n));
        x += n;
        from += n;
        length -= n;
        if (x == width_) {
            x = 0;
            if (!CompleteRow()) return false;
        }
    }
    return true;
}

void Decoding::Run(int codeSize) {
    std::uint16_t* const length = d_.length.data();
    std::uint32_t* const head = d_.head.data();
    std::uint32_t* const tail = d_.tail.data();
    std::uint64_t* const shorter = d_.shorter.data();
    std::uint8_t* const row = d_.row.data();
    const std::uint8_t* input = input_;
    const int width = width_;

    const int clearCode = 1 << codeSize;
    const int endCode = clearCode + 1;
    for (int i = 0; i < clearCode; ++i) {
        length[i] = 1;
        head[i] = static_cast<std::uint32_t>(i);
        tail[i] = static_cast<std::uint32_t>(i) << 24;
        shorter[i] = 0;
    }
    int nextCode = endCode + 1;
    int codeWidth = codeSize + 1;
    int codeLimit = 1 << codeWidth;
    int oldCode = -1;  // no string yet: the start of the data, or just after a clear code

    std::size_t pos = pos_, fill = fill_, blockLeft = blockLeft_;
    std::uint64_t accumulator = 0;  // codes are packed lowest bit first
    int bitCount = 0;
    int x = 0;
    bool going = true;

    while (going) {
        // Enough bits for one code: four bytes at a time inside a sub-block, else one by one.
        while (bitCount < codeWidth) {
            if (blockLeft >= 4 && fill - pos >= 4) {
                const std::uint64_t four = static_cast<std::uint64_t>(input[pos]) |
                                           static_cast<std::uint64_t>(input[pos + 1]) << 8 |
                                           static_cast<std::uint64_t>(input[pos + 2]) << 16 |
                                           static_cast<std::uint64_t>(input[pos + 3]) << 24;
                accumulator |= four << bitCount;
                bitCount += 32;
                pos += 4;
                blockLeft -= 4;
                continue;
            }
            pos_ = pos;
            blockLeft_ = blockLeft;
            const int byte = TakeDataByte();
            input = input_;
            pos = pos_;
            fill = fill_;
            blockLeft = blockLeft_;
            if (byte < 0) {
                going = false;
                break;
            }
            accumulator |= static_cast<std::uint64_t>(byte) << bitCount;
            bitCount += 8;
        }
        if (!going) break;
        int code = static_cast<int>(accumulator & ((1u << codeWidth) - 1));
        accumulator >>= codeWidth;
        bitCount -= codeWidth;

        if (code == endCode) break;
        if (code == clearCode) {
            nextCode = endCode + 1;
            codeWidth = codeSize + 1;
            codeLimit = 1 << codeWidth;
            oldCode = -1;
            continue;
        }
        if (oldCode < 0) {
            // Only a single pixel can come first; anything else has no string to stand for.
            if (code > endCode) break;
        } else {
            // A code past the one being defined is damage; it is taken as that code.
            if (code > nextCode) code = nextCode;
            // A full table takes no entries: the stream goes on with 12-bit codes until it
            // clears.
            if (nextCode < LzwTableSize) {
                // The new entry is the previous string plus the first pixel of this one (its
                // own first pixel when this is the code being defined).
                const std::uint32_t added = head[code == nextCode ? oldCode : code] & 0xFF;
                const int oldLength = length[oldCode];
                length[nextCode] = static_cast<std::uint16_t>(oldLength + 1);
                head[nextCode] =
                    oldLength >= 4 ? head[oldCode] : head[oldCode] | added << (8 * oldLength);
                tail[nextCode] = (tail[oldCode] >> 8) | (added << 24);
                shorter[nextCode] = (shorter[oldCode] << 16) | static_cast<std::uint64_t>(oldCode);
                ++nextCode;
                if (nextCode == codeLimit && codeWidth < MaxCodeWidth) {
                    ++codeWidth;
                    codeLimit <<= 1;
                }
            }
        }
        oldCode = code;

        const int count = length[code];
        if (count <= width - x) {
            WriteString(row + x, code, count, head, tail, shorter);
            x += count;
            if (x == width) {
                x = 0;
                going = CompleteRow();
            }
        } else {
            going = EmitAcrossRows(code, count, x);
        }
    }
    pos_ = pos;
    blockLeft_ = blockLeft;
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
