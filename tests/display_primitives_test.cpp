/*
 * Tests the display helpers against a headless machine. Palette registers are written one at a
 * time or as a 768-byte table and read back through the machine's DAC, and planar rows are plotted
 * into a 640x480 mode. Each test gets a fresh fixture.
 */
#include "ui/display_primitives.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct Display : ::testing::Test {
    host::HeadlessBackend backend;
    host::Machine m{backend};
};

TEST_F(Display, RegisterRoundTripKeepsLowBytes) {
    for (int v : {0, 1, 31, 63}) {
        // Each channel gets a different value, so a swapped channel shows. For v = 31, green is 32
        // and blue is 15.
        ui::SetDacRegister(m, 200, v, 63 - v, v / 2);
        int r = -1, g = -1, b = -1;
        ui::GetDacRegister(m, 200, r, g, b);
        EXPECT_EQ(r, v);
        EXPECT_EQ(g, 63 - v);
        EXPECT_EQ(b, v / 2);
    }
}

TEST_F(Display, TableLoadsAllRegistersInOrder) {
    std::array<std::uint8_t, 768> table{};
    // The bytes stay within 0..63. Register i takes bytes 3i..3i+2, so register 255 takes bytes
    // 765-767.
    for (int i = 0; i < 768; ++i) table[i] = static_cast<std::uint8_t>((i * 7) % 64);
    ui::SetDacTable(m, table);
    for (int i : {0, 15, 128, 255}) {
        EXPECT_EQ(m.Dac(i), (host::Rgb6{table[3 * i], table[3 * i + 1], table[3 * i + 2]})) << i;
    }
    table.fill(0);
    ui::SetDacTable(m, table);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(m.Dac(i), host::Rgb6{}) << i;
}

TEST_F(Display, PlanarRowKeepsOtherPixelsAndCountZeroDrawsNothing) {
    ASSERT_TRUE(m.SetMode(host::VideoMode::Planar640x480));
    std::array<std::uint8_t, 640> row{};
    for (int x = 0; x < 640; ++x) row[x] = static_cast<std::uint8_t>(x % 16);
    ui::PlotPlanarRow(m, 640, row.data(), 479);
    EXPECT_EQ(m.PlanarPixel(0, 479), 0);
    EXPECT_EQ(m.PlanarPixel(15, 479), 15);
    // Pixel x holds x % 16, and 639 = 39 * 16 + 15, so the last pixel is 15.
    EXPECT_EQ(m.PlanarPixel(639, 479), 15);
    const std::uint8_t seven[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    ui::PlotPlanarRow(m, 3, seven, 479);  // only the first three pixels change
    EXPECT_EQ(m.PlanarPixel(2, 479), 7);
    EXPECT_EQ(m.PlanarPixel(3, 479), 3);
    ui::PlotPlanarRow(m, 0, seven, 0);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(m.PlanarPixel(x, 0), 0);
}

}  // namespace
