/*
 * Checks number text and the entry parser: whole numbers get a leading space unless negative, file
 * numbers also a trailing one, and single-precision values show up to seven significant digits
 * before switching to exponent form.
 */
#include "ui/number_format.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberFormat, ScreenAndFileNumbers) {
    EXPECT_EQ(ui::FormatNumber(40), " 40");
    EXPECT_EQ(ui::FormatNumber(0), " 0");
    EXPECT_EQ(ui::FormatNumber(-60), "-60");
    EXPECT_EQ(ui::FormatFileNumber(160), " 160 ");
    EXPECT_EQ(ui::FormatFileNumber(-25), "-25 ");
}

TEST(NumberFormat, SinglePrecision) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {436768.0f, " 436768"},   {67235384.0f, " 6.723538E+07"},  {128000.0f, " 128000"},
        {9999999.0f, " 9999999"}, {10000000.0f, " 1E+07"},         {480000.0f, " 480000"},
        {100000000.0f, " 1E+08"}, {123456789.0f, " 1.234568E+08"}, {0.5f, " .5"},
        {-2.5f, "-2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::FormatSingle(c.value), c.text) << c.value;
}

TEST(NumberFormat, Fields) {
    EXPECT_EQ(ui::FormatField(37, 3), " 37");
    EXPECT_EQ(ui::FormatField(5, 2), " 5");
    EXPECT_EQ(ui::FormatField(255, 3), "255");
    EXPECT_EQ(ui::FormatField(362496, 9), "   362496");
    // A number wider than its field is printed whole after a percent sign.
    EXPECT_EQ(ui::FormatField(1234, 3), "%1234");
}

TEST(NumberFormat, WholeNumberEntries) {
    struct Case {
        const char* text;
        long value;
    } cases[] = {{"40", 40},
                 {"", 0},
                 {"  -5", -5},
                 {"12abc", 12},
                 {"abc", 0},
                 {"+7", 7},
                 {"99999999999999", 1000000000L}};
    // Leading spaces and a plus sign are accepted, parsing stops at the first non-digit, and text
    // without digits gives 0.
    for (const auto& c : cases) EXPECT_EQ(ui::ParseWholeNumber(c.text), c.value) << c.text;
}

}  // namespace
