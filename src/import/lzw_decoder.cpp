#include "import/lzw_decoder.h"

#include <algorithm>
#include <cstring>

namespace import {

namespace {

constexpr int MaxCodeWidth = 12;
constexpr int PassStart[4] = {0, 4, 2, 1};
constexpr int PassStep[4] = {8, 8, 4, 2};

// One decoding: the bit accumulator, the sub-block count and the row position. The tables and
// the input buffer stay in the decoder so the next caller finds the input where it was left.
class Decoding {
public:
    Decoding(LzwDecoder& d, int width, int height, bool interlaced)
        : d_(d), width_(width), height_(height), interlaced_(interlaced) {}

    void Run(int codeSize);
    void Finish();

private:
    bool Available() { return d_.inputPos < d_.inputFill || Refill(); }
    bool Refill();
    int TakeDataByte();
    bool GetCode(int width, int& code);
    bool EmitString(int code);
    bool CompleteRow();

    LzwDecoder& d_;
    const int width_, height_;
    const bool interlaced_;
    std::size_t blockLeft_ = 0;  // data bytes left in the current sub-block
    std::uint32_t accumulator_ = 0;
    int bitCount_ = 0;
    int x_ = 0, y_ = 0, pass_ = 0;
};

bool Decoding::Refill() {
    d_.inputPos = 0;
    d_.inputFill = d_.files->Read(d_.inputHandle, d_.input, d_.inputSize);
    return d_.inputFill > 0;
}

// The next byte of the data sub-blocks, or -1 when the data ends: a block terminator (left
// unconsumed) or the end of the file.
inline int Decoding::TakeDataByte() {
    if (blockLeft_ == 0) {
        if (!Available()) return -1;
        const std::uint8_t count = d_.input[d_.inputPos];
        if (count == 0) return -1;
        ++d_.inputPos;
        blockLeft_ = count;
    }
    if (!Available()) return -1;
    --blockLeft_;
    return d_.input[d_.inputPos++];
}

// Codes are packed lowest bit first.
inline bool Decoding::GetCode(int width, int& code) {
    while (bitCount_ < width) {
        const int byte = TakeDataByte();
        if (byte < 0) return false;
        accumulator_ |= static_cast<std::uint32_t>(byte) << bitCount_;
        bitCount_ += 8;
    }
    code = static_cast<int>(accumulator_ & ((1u << width) - 1));
    accumulator_ >>= width;
    bitCount_ -= width;
    return true;
}

// Writes the finished row at its place and picks the next one; false once the last row of the
// image is written, so that a stream with more pixels than the image writes nothing else.
bool Decoding::CompleteRow() {
    d_.files->Seek(d_.outputHandle, static_cast<std::uint64_t>(y_) * width_);
    d_.files->Write(d_.outputHandle, d_.row.data(), static_cast<std::size_t>(width_));
    x_ = 0;
    if (!interlaced_) return ++y_ < height_;
    y_ += PassStep[pass_];
    while (y_ >= height_) {
        if (++pass_ == 4) return false;
        y_ = PassStart[pass_];  // a pass that starts past the bottom is passed over
    }
    return true;
}

// Writes the string of code from its last pixel back to its first, straight into the row
// when it fits, otherwise into the spill area from which it is handed out row by row. The
// walk takes exactly length - 1 steps, so no table content can make it run away.
bool Decoding::EmitString(int code) {
    const int length = d_.length[code];
    if (length <= width_ - x_) {
        std::uint8_t* out = d_.row.data() + x_ + length - 1;
        int current = code;
        for (int i = length - 1; i > 0; --i) {
            *out-- = d_.suffix[current];
            current = d_.prefix[current];
        }
        *out = d_.first[code];
        x_ += length;
        return x_ < width_ || CompleteRow();
    }
    std::uint8_t* out = d_.spill.data() + length - 1;
    int current = code;
    for (int i = length - 1; i > 0; --i) {
        *out-- = d_.suffix[current];
        current = d_.prefix[current];
    }
    *out = d_.first[code];
    const std::uint8_t* from = d_.spill.data();
    int left = length;
    while (left > 0) {
        const int n = std::min(left, width_ - x_);
        std::memcpy(d_.row.data() + x_, from, static_cast<std::size_t>(n));
        x_ += n;
        from += n;
        left -= n;
        if (x_ == width_ && !CompleteRow()) return false;
    }
    return true;
}

void Decoding::Run(int codeSize) {
    const int clearCode = 1 << codeSize;
    const int endCode = clearCode + 1;
    for (int i = 0; i < clearCode; ++i) {
        d_.length[i] = 1;
        d_.first[i] = static_cast<std::uint8_t>(i);
    }
    int nextCode = endCode + 1;
    int codeWidth = codeSize + 1;
    int codeLimit = 1 << codeWidth;
    int oldCode = -1;  // no string yet: the start of the data, or just after a clear code

    for (;;) {
        int code;
        if (!GetCode(codeWidth, code) || code == endCode) return;
        if (code == clearCode) {
            nextCode = endCode + 1;
            codeWidth = codeSize + 1;
            codeLimit = 1 << codeWidth;
            oldCode = -1;
            continue;
        }
        if (oldCode < 0) {
            // Only a single pixel can come first; anything else has no string to stand for.
            if (code > endCode) return;
            if (!EmitString(code)) return;
            oldCode = code;
            continue;
        }
        // A code past the one being defined is damage; it is taken as that code.
        if (code > nextCode) code = nextCode;
        if (nextCode < LzwTableSize) {
            // The new entry is the previous string plus the first pixel of this one (its own
            // first pixel when this is the code being defined).
            d_.prefix[nextCode] = static_cast<std::uint16_t>(oldCode);
            d_.suffix[nextCode] = d_.first[code == nextCode ? oldCode : code];
            d_.length[nextCode] = static_cast<std::uint16_t>(d_.length[oldCode] + 1);
            d_.first[nextCode] = d_.first[oldCode];
            ++nextCode;
            if (nextCode == codeLimit && codeWidth < MaxCodeWidth) {
                ++codeWidth;
                codeLimit <<= 1;
            }
        }
        // A full table takes no entries: the stream goes on with 12-bit codes until it clears.
        if (!EmitString(code)) return;
        oldCode = code;
    }
}

// Passes over what is left of the image data, its terminator included, and sets the file to
// the first byte not consumed, so the caller sees the byte after the data.
void Decoding::Finish() {
    for (;;) {
        while (blockLeft_ > 0) {
            if (!Available()) break;
            const std::size_t n = std::min(blockLeft_, d_.inputFill - d_.inputPos);
            d_.inputPos += n;
            blockLeft_ -= n;
        }
        if (blockLeft_ > 0 || !Available()) break;
        const std::uint8_t count = d_.input[d_.inputPos++];
        if (count == 0) break;
        blockLeft_ = count;
    }
    const std::uint64_t here = d_.files->Tell(d_.inputHandle);
    d_.files->Seek(d_.inputHandle, here - (d_.inputFill - d_.inputPos));
}

}  // namespace

void SetDecodeOutput(LzwDecoder& decoder, host::DosFiles& files, int handle) {
    decoder.files = &files;
    decoder.outputHandle = handle;
}

void SetDecodeInput(LzwDecoder& decoder, std::span<std::uint8_t> inputBuffer, int handle) {
    decoder.input = inputBuffer.data();
    decoder.inputSize = std::min(inputBuffer.size(), DecodeBlockBytes);
    decoder.inputFill = 0;
    decoder.inputPos = 0;
    decoder.inputHandle = handle;
}

void DecodeImage(LzwDecoder& decoder, int codeSize, int width, int height, bool interlaced) {
    if (codeSize < 2 || codeSize > 8) return;
    if (width < 1 || width > DecodeRowBytes || height < 1) return;
    Decoding decoding(decoder, width, height, interlaced);
    decoding.Run(codeSize);
    decoding.Finish();
}

}  // namespace import
