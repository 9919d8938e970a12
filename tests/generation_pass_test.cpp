#include "steps/generation_pass.h"

#include <gtest/gtest.h>

#include "support/reference_engine.h"

namespace {

// The two records the row choice reads.
struct Records {
    ui::Source Source;
    ui::RunParameters Run;
};

// Which source row (from 1) each output row starts its blocks at: the row scaled from 200 to
// the picture height, halves to even, kept inside the stored rows for the block height.
TEST(GenerationPassRows, OutputRowsReadTheirSourceRows) {
    struct Case {
        int height, rowCount, matrix, y, record;
    } cases[] = {
        {350, 350, 4, 0, 1},     {350, 350, 4, 1, 2},     {350, 350, 4, 2, 4},
        {350, 350, 4, 3, 5},     {350, 350, 4, 4, 7},     {350, 350, 4, 6, 10},
        {350, 350, 4, 199, 348}, {480, 480, 4, 0, 1},     {480, 480, 4, 1, 2},
        {480, 480, 4, 199, 478}, {480, 480, 9, 199, 478}, {480, 400, 4, 199, 399},
        {480, 400, 9, 199, 398}, {480, 400, 4, 166, 398}, {480, 400, 4, 167, 399},
        {200, 1, 4, 100, 1},
    };
    for (const auto& c : cases) {
        Records mc;
        mc.Source.ImageHeight = c.height;
        mc.Source.RowCount = c.rowCount;
        mc.Run.Matrix = static_cast<engine::BlockSize>(c.matrix);
        EXPECT_EQ(steps::SourceRecordFor(mc.Source, mc.Run, c.y, 200), c.record)
            << "H " << c.height << " N " << c.rowCount << " y " << c.y;
        // The tests' own model agrees, so whole runs compared against it test the same choice.
        EXPECT_EQ(testing_support::ReferenceRecord(c.height, c.rowCount, c.matrix, c.y, 200),
                  c.record);
    }
}

// Rows that scale exactly to the row count are kept inside the stored rows as those past it:
// a picture higher than its image (a GIF smaller than its screen) in the 320x200 pass, and
// [B] of a 200-row source (row 479 of 480: 199.58, rounded to 200) in the secondary rendering.
TEST(GenerationPassRows, RowsLandingOnTheRowCountAreKeptInside) {
    struct Case {
        int height, rowCount, matrix, y, outputRows, record;
    } cases[] = {
        {200, 100, 4, 99, 200, 99},   {200, 100, 4, 100, 200, 99},  {200, 100, 9, 100, 200, 98},
        {400, 300, 4, 150, 200, 299}, {400, 300, 9, 150, 200, 298}, {200, 200, 4, 478, 480, 199},
        {200, 200, 4, 479, 480, 199}, {200, 200, 9, 479, 480, 198},
    };
    for (const auto& c : cases) {
        Records mc;
        mc.Source.ImageHeight = c.height;
        mc.Source.RowCount = c.rowCount;
        mc.Run.Matrix = static_cast<engine::BlockSize>(c.matrix);
        EXPECT_EQ(steps::SourceRecordFor(mc.Source, mc.Run, c.y, c.outputRows), c.record)
            << "H " << c.height << " N " << c.rowCount << " matrix " << c.matrix << " y " << c.y
            << " of " << c.outputRows;
    }
}

}  // namespace
