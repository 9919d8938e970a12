/*
 * Computes what a colour generation must produce, apart from the program's engine.
 * ReferenceGeneration builds one ReferenceEngine from the starting palette, then for each output
 * row of the four interlaced passes picks a source record with ReferenceRecord, loads three file
 * rows into the slots with ReadWindow and converts the row with ConvertRow. The palette, the last
 * index and the slots carry over from row to row, so rows must be converted in pass order for
 * palette growth to match.
 */
#include "support/reference_engine.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace testing_support {

namespace {
constexpr int kSlotBytes = 4096;  // wider than any row, so blocks past a row read zeros
}

ReferenceEngine::ReferenceEngine(const std::array<std::uint8_t, 768>& palette, int lastIndex,
                                 int cutoff, int matrix, int pictureWidth)
    : lastIndex_(lastIndex),
      cutoff_(cutoff),
      side_(matrix == 9 ? 3 : 2),
      pictureWidth_(pictureWidth) {
    // Only the low six bits are kept, so a byte of 69 counts as 5.
    for (int i = 0; i < 768; ++i) palette_[i] = palette[i] % 64;
    // Slots start at zero, so bytes no window has loaded read as zero.
    for (auto& slot : slots_) slot.assign(kSlotBytes, 0);
}

void ReferenceEngine::ReadWindow(const ReferenceRaster& raster, int record) {
    const long fileSize = static_cast<long>(raster.Bytes.size());
    for (int k = 0; k < 3; ++k) {
        // Records count from 1, so record r loads file rows r - 1, r and r + 1 counted from 0.
        const int row = record - 1 + k;
        if (row >= raster.ImageHeight) {
            // Below the picture: its last row once more, as the slot holding it has it.
            slots_[k] = slots_[static_cast<std::size_t>(raster.ImageHeight - record)];
            continue;
        }
        const long start = static_cast<long>(row) * raster.RowLength;
        for (int i = 0; i < raster.RowLength; ++i) {
            // A short file leaves the rest of the slot with what an earlier window put there.
            if (start + i >= fileSize) break;
            slots_[k][i] = raster.Bytes[start + i];
        }
    }
}

void ReferenceEngine::SetSlots(const std::vector<std::uint8_t>& window, int stride) {
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < stride && i < kSlotBytes; ++i) {
            // The window holds three rows of stride bytes back to back.
            const std::size_t at = static_cast<std::size_t>(k) * stride + i;
            if (at < window.size()) slots_[k][i] = window[at];
        }
    }
}

void ReferenceEngine::ConvertRow(const std::vector<int>& columns, std::uint8_t* out) {
    const int pixels = side_ * side_;
    for (std::size_t x = 0; x < columns.size(); ++x) {
        int sum[3] = {0, 0, 0};
        for (int dy = 0; dy < side_; ++dy) {
            for (int dx = 0; dx < side_; ++dx) {
                // The picture's right edge repeats its last column.
                const int v = slots_[dy][std::min(columns[x] + dx, pictureWidth_ - 1)];
                for (int c = 0; c < 3; ++c) sum[c] += palette_[3 * v + c];
            }
        }
        int average[3];
        // Integer division truncates: a 2x2 block divides by 4 and a 3x3 block by 9.
        for (int c = 0; c < 3; ++c) average[c] = sum[c] / pixels;

        // Candidates are the entries below the last index (entry 0 at least); ties go up.
        int best = std::numeric_limits<int>::max();
        int found = 0;
        const int candidates = lastIndex_ < 1 ? 1 : lastIndex_;
        for (int i = 0; i < candidates; ++i) {
            int distance = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = palette_[3 * i + c] - average[c];
                distance += d * d;
            }
            // The comparison is less-or-equal, so a later entry at the same distance replaces an
            // earlier one.
            if (distance <= best) {
                best = distance;
                found = i;
            }
        }
        // A new entry is added only when even the best match is at least cutoff away and the table
        // is not full at 255. The block average becomes the next entry and is the colour of this
        // pixel and a candidate for later ones.
        if (best >= cutoff_ && lastIndex_ != 255) {
            ++lastIndex_;
            found = lastIndex_;
            for (int c = 0; c < 3; ++c)
                palette_[3 * found + c] = static_cast<std::uint8_t>(average[c]);
        }
        out[x] = static_cast<std::uint8_t>(found);
    }
}

int ReferenceRecord(int imageHeight, int rowCount, int matrix, int y, int outputRows) {
    // Round to nearest with halves to even: the default floating-point rounding mode.
    std::fesetround(FE_TONEAREST);
    // For example, 350 * 1 / 200 is 1.75 and gives 2, while 200 * 1 / 200 is 0.5, which rounds to
    // 0 and is then raised to 1.
    int n = static_cast<int>(std::nearbyint(static_cast<double>(imageHeight) * y / outputRows));
    // Matrix 4 uses records n and n + 1, and 3x3 uses n to n + 2, so these caps keep every row it
    // uses within rowCount.
    if (n >= rowCount) n = matrix == 4 ? rowCount - 1 : rowCount - 2;
    if (n < 1) n = 1;
    return n;
}

ReferenceResult ReferenceGeneration(const ReferenceRaster& raster,
                                    const std::array<std::uint8_t, 768>& palette, int lastIndex,
                                    int cutoff, int matrix, int rowsToRun) {
    ReferenceEngine engine(palette, lastIndex, cutoff, matrix, raster.ImageWidth);
    ReferenceResult result;
    // 320 by 200 bytes, left zero in rows not reached when rowsToRun stops early.
    result.Picture.assign(64000, 0);
    std::vector<int> columns(320);
    // For example, an image 640 wide gives column 2 for x = 1.
    for (int x = 0; x < 320; ++x) columns[x] = raster.ImageWidth * x / 320;
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    int done = 0;
    for (const auto& pass : passes) {
        // The done count runs across passes, so rowsToRun 30 converts all 25 rows of the first
        // pass and 5 of the second.
        for (int y = pass[0]; y < 200 && done < rowsToRun; y += pass[1], ++done) {
            engine.ReadWindow(raster,
                              ReferenceRecord(raster.ImageHeight, raster.RowCount, matrix, y, 200));
            engine.ConvertRow(columns, result.Picture.data() + y * 320);
            result.LastIndexAfterRow.push_back(engine.LastIndex());
        }
    }
    result.Palette = engine.Palette();
    result.LastIndex = engine.LastIndex();
    return result;
}

}  // namespace testing_support
