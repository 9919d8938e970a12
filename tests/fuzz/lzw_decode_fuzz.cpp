// Whatever the code stream, the decoder ends, hands over only whole rows inside the image, each
// at most once, and gives back no more than it was handed.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "lzw/lzw_decoder.h"
#include "support/lzw_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    // The first bytes choose the image and the source's block size; the rest is the data.
    const int codeSize = data[0] % 10;
    const int width = 1 + (data[1] | (data[2] & 7) << 8);
    // Some images tall enough to fill the decoder's window of decoded pixels more than once.
    const int height = (1 + data[3] % 64) * ((data[2] & 8) != 0 ? 64 : 1);
    const bool interlaced = (data[2] & 0x80) != 0;
    const std::size_t block = 1 + data[4] % 97;
    static const auto decoder = std::make_unique<lzw::LzwDecoder>();
    testing_support::MemorySource source(std::span(data + 5, size - 5), block);
    testing_support::MemorySink sink(width, height, 0);
    lzw::DecodeImage(*decoder, source, sink, codeSize, width, height, interlaced);
    if (source.misused || sink.misused || source.giveBacks > 1) std::abort();
    return 0;
}
