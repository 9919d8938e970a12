// A plain model of the colour generation, written for the tests apart from the program's engine:
// block averages, nearest colour by full squared distance, palette growth, the row choice and
// the four interlaced passes. The saved files of a run must equal what this computes.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace testing_support {

// A source raster as stored on disk (RowCount rows of RowLength bytes; the file may hold fewer
// bytes) and the picture size the output is scaled from.
struct ReferenceRaster {
    std::vector<std::uint8_t> Bytes;
    int RowLength = 0;
    int RowCount = 0;
    int ImageWidth = 0;
    int ImageHeight = 0;
};

class ReferenceEngine {
  public:
    // palette: 256 entries of red, green, blue as a 768-byte table (only six bits count).
    // A block's columns at or past pictureWidth read column pictureWidth - 1.
    ReferenceEngine(const std::array<std::uint8_t, 768>& palette, int lastIndex, int cutoff,
                    int matrix, int pictureWidth);

    // Loads file rows record, record + 1, record + 2 (records from 1) into the three slots; a
    // row that is missing or cut short leaves the rest of its slot as it was. A row below the
    // picture (ImageHeight rows) is its last row again, as that row's slot holds it.
    void ReadWindow(const ReferenceRaster& raster, int record);
    // Sets the three slots directly: slot k takes bytes k * stride .. k * stride + stride - 1
    // of window (at most the slot's size).
    void SetSlots(const std::vector<std::uint8_t>& window, int stride);
    // Converts one output row whose pixel x averages the block with left column columns[x].
    void ConvertRow(const std::vector<int>& columns, std::uint8_t* out);

    int LastIndex() const { return lastIndex_; }
    const std::array<std::uint8_t, 768>& Palette() const { return palette_; }

  private:
    std::array<std::uint8_t, 768> palette_{};
    int lastIndex_;
    int cutoff_;
    int side_;
    int pictureWidth_;
    std::array<std::vector<std::uint8_t>, 3> slots_;  // zero at the start of a run
};

// The source row (from 1) output row y of outputRows reads first.
int ReferenceRecord(int imageHeight, int rowCount, int matrix, int y, int outputRows);

struct ReferenceResult {
    std::vector<std::uint8_t> Picture;  // 64,000 bytes, row 0 first
    std::array<std::uint8_t, 768> Palette{};
    int LastIndex = 0;
    // LastIndex after each converted row, in the order the rows were converted.
    std::vector<int> LastIndexAfterRow;
};

// The 320x200 generation in four passes (rows 0,8,..; 4,12,..; 2,6,..; 1,3,..). `rowsToRun`
// stops it after that many rows, as an abort does.
ReferenceResult ReferenceGeneration(const ReferenceRaster& raster,
                                    const std::array<std::uint8_t, 768>& palette, int lastIndex,
                                    int cutoff, int matrix, int rowsToRun = 200);

}  // namespace testing_support
