// The LZW decoder's byte source and row sink in memory, for the tests and the fuzz targets.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lzw/lzw_decoder.h"

namespace testing_support {

// Hands out the data in blocks of blockBytes, as the import's 61,440-byte reads do.
class MemorySource final : public lzw::ByteSource {
  public:
    explicit MemorySource(std::span<const std::uint8_t> data,
                          std::size_t blockBytes = lzw::DecodeBlockBytes)
        : data_(data), blockBytes_(blockBytes) {}

    std::span<const std::uint8_t> NextBlock() override {
        const std::size_t n = std::min(blockBytes_, data_.size() - handedOut_);
        const auto block = data_.subspan(handedOut_, n);
        handedOut_ += n;
        ++blocks;
        return block;
    }
    void GiveBack(std::size_t count) override {
        ++giveBacks;
        if (count > handedOut_) misused = true;
        givenBack = count;
    }

    // Bytes the decoding took: where a reader goes on after it.
    std::size_t Consumed() const { return handedOut_ - givenBack; }

    int blocks = 0;
    int giveBacks = 0;
    std::size_t givenBack = 0;
    bool misused = false;

  private:
    std::span<const std::uint8_t> data_;
    std::size_t blockBytes_;
    std::size_t handedOut_ = 0;
};

// A width x height raster preset to `fill`; notes every row written and any row outside the
// image, of the wrong width or written twice.
class MemorySink final : public lzw::RowSink {
  public:
    MemorySink(int width, int height, std::uint8_t fill)
        : raster(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill),
          width_(width),
          height_(height),
          written_(static_cast<std::size_t>(std::max(height, 0)), false) {}

    void WriteRow(int y, std::span<const std::uint8_t> pixels) override {
        if (y < 0 || y >= height_ || pixels.size() != static_cast<std::size_t>(width_) ||
            written_[static_cast<std::size_t>(y)]) {
            misused = true;
            return;
        }
        written_[static_cast<std::size_t>(y)] = true;
        order.push_back(y);
        std::copy(pixels.begin(), pixels.end(),
                  raster.begin() + static_cast<std::ptrdiff_t>(y) * width_);
    }

    std::vector<std::uint8_t> raster;
    std::vector<int> order;  // the rows in the order they were written
    bool misused = false;

  private:
    int width_, height_;
    std::vector<bool> written_;
};

}  // namespace testing_support
