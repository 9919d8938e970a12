/*
 * Checks steps::PreviewSource, which draws the stored rows of a capture file onto a 640x480 planar
 * screen. Each test calls Write, which writes a raster, names it as the source and paints every
 * pixel 9. The test then calls PreviewSource and compares the screen with the raster row by row,
 * counting the pixels left at 9.
 */
#include "steps/source_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/key_script.h"
#include "host/machine.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteBytes;

using Machinery = testing_support::HeadlessSession;

class Preview : public testing::Test {
  protected:
    void Write(int rowLength, int rows) {
        raster.resize(static_cast<std::size_t>(rowLength) * rows);
        for (std::size_t i = 0; i < raster.size(); ++i)
            raster[i] = static_cast<std::uint8_t>((i * 7 + i / 1000) % 16);
        WriteBytes(dir.Path() / "VGA480SC.002", raster);
        s.Source.Path = dir.Dir() + "VGA480SC.002";
        s.Source.RowLength = rowLength;
        s.Source.RowCount = rows;
        mc.Machine.SetMode(host::VideoMode::Planar640x480);
        // Pixels the preview must leave alone show as 9.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) mc.Machine.SetPlanarPixel(x, y, 9);
    }
    // Rows drawn from the file: the first 640 bytes of each stored row.
    int RowsDrawn() const {
        int drawn = 0;
        for (int y = 0; y < 480; ++y) {
            // Rows at or past RowCount never count, and counting stops at the first row that
            // differs.
            bool same = y < s.Source.RowCount;
            for (int x = 0; x < 640 && same; ++x)
                same = mc.Machine.PlanarPixel(x, y) ==
                       raster[static_cast<std::size_t>(y) * s.Source.RowLength + x];
            if (!same) break;
            ++drawn;
        }
        return drawn;
    }
    int Untouched(int fromRow) const {
        int n = 0;
        for (int y = fromRow; y < 480; ++y)
            for (int x = 0; x < 640; ++x) n += mc.Machine.PlanarPixel(x, y) == 9;
        return n;
    }

    TempDir dir;
    Machinery mc;
    ui::Session& s = mc.Session;
    std::vector<std::uint8_t> raster;
};

TEST_F(Preview, DrawsTheStoredRowsAndLeavesTheRest) {
    Write(640, 350);
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    EXPECT_EQ(RowsDrawn(), 350);
    // The 130 rows below the 350 stored ones keep their 9.
    EXPECT_EQ(Untouched(350), 130 * 640);
    EXPECT_EQ(mc.Files.OpenHandleCount(), 0);
}

TEST_F(Preview, WideRowsAreReadWholeAndCutAtTheScreenEdge) {
    Write(1024, 500);
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    // Only 480 of the 500 rows fit on the screen, each taken from the first 640 of its 1024 bytes.
    EXPECT_EQ(RowsDrawn(), 480);
}

TEST_F(Preview, EscStopsAfterTheRowBeingDrawnAndOtherKeysAreLost) {
    Write(640, 480);
    // The Esc comes after an idle stretch; drawing finishes the row in progress, six rows in all.
    mc.Machine.TypeAhead(host::KeyScript::Parse("{idle 5}{Esc}x"));
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    EXPECT_EQ(RowsDrawn(), 6);
    EXPECT_EQ(Untouched(6), 474 * 640);
    EXPECT_FALSE(mc.Machine.TypeAheadEmpty());  // the x was typed after the Esc

    mc.Machine.TypeAhead(host::KeyScript::Parse("ab{Enter}"));
    // Write repaints the screen with 9 after the keys are queued, so the second preview starts
    // from a blank screen.
    Write(640, 480);
    steps::PreviewSource(s.Machine, s.Files, s.Source,
                         s.Buffers);  // the x, a, b and Enter are each taken and dropped
    EXPECT_EQ(RowsDrawn(), 480);
    EXPECT_TRUE(mc.Machine.TypeAheadEmpty());
}

TEST_F(Preview, AFileThatWillNotOpenDrawsNothing) {
    Write(640, 100);
    fs::remove(dir.Path() / "VGA480SC.002");
    steps::PreviewSource(s.Machine, s.Files, s.Source, s.Buffers);
    // No exception reaches the test, and every pixel keeps its 9.
    EXPECT_EQ(Untouched(0), 480 * 640);
}

}  // namespace
