#include "steps/palette_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/host_exit.h"
#include "host/machine.h"

namespace {

// Gives the editor its keys one by one and lets the test act on the machine before each, the
// way a person would see the screen between two key presses.
class KeyByKeyBackend : public host::HeadlessBackend {
  public:
    std::vector<host::Key> keys;
    std::function<void(host::Machine&, std::size_t)> beforeKey;

    host::Key WaitKey(host::Machine& m) override {
        if (next_ >= keys.size()) throw host::ScriptExhausted();
        if (beforeKey) beforeKey(m, next_);
        return keys[next_++];
    }

  private:
    std::size_t next_ = 0;
};

class PaletteEditor : public testing::Test {
  protected:
    PaletteEditor() {
        machine.SetMode(host::VideoMode::Planar640x480);
        for (int i = 0; i < 256; ++i) {
            machine.SetDac(i, host::Rgb6{static_cast<std::uint8_t>(i % 64),
                                         static_cast<std::uint8_t>((i * 3) % 64),
                                         static_cast<std::uint8_t>((i * 7) % 64)});
        }
        // The picture under the editor: every pixel in colour 6.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) machine.SetPlanarPixel(x, y, 6);
    }

    // Runs the editor on a key script; a script without Esc stops it where the keys run out.
    void Run(const std::string& script) {
        machine.TypeAhead(host::KeyScript::Parse(script));
        try {
            steps::PaletteEditor(machine);
            ended = true;
        } catch (const host::ScriptExhausted&) {
            ended = false;
        }
    }

    std::string Shadow(int row, int col, int length) const {
        std::string s;
        for (int c = col; c < col + length; ++c) s += machine.ShadowChar(row, c);
        return s;
    }
    // The colours of the set pixels of a text cell (0 when the cell shows nothing but black).
    std::vector<int> InkOf(int row, int col) const {
        std::vector<int> ink;
        for (int y = (row - 1) * 16; y < row * 16; ++y)
            for (int x = (col - 1) * 8; x < col * 8; ++x)
                if (int v = machine.PlanarPixel(x, y); v != 0) ink.push_back(v);
        return ink;
    }
    bool InkIs(int row, int col, int colour) const {
        const auto ink = InkOf(row, col);
        return !ink.empty() &&
               std::all_of(ink.begin(), ink.end(), [&](int v) { return v == colour; });
    }
    host::Rgb6 Reg(int i) const { return machine.Dac(i); }
    static host::Rgb6 Rgb(int r, int g, int b) {
        return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b)};
    }
    struct Snapshot {
        std::string swatches, values;
        host::Rgb6 reg0, reg3, reg4;
    };
    // The screen and two registers before each key of one editor session (and so after the
    // key before it).
    std::vector<Snapshot> Snapshots(const std::string& keys) {
        std::vector<Snapshot> seen;
        for (char c : keys) backend.keys.push_back(host::Key::Char(static_cast<std::uint8_t>(c)));
        backend.beforeKey = [&](host::Machine&, std::size_t) {
            seen.push_back({Shadow(23, 1, 80), Values(), Reg(0), Reg(3), Reg(4)});
        };
        Run("");
        return seen;
    }
    std::string Values() const {
        return Shadow(25, 35, 11) + "|" + Shadow(26, 35, 11) + "|" + Shadow(27, 35, 11);
    }

    KeyByKeyBackend backend;
    host::Machine machine{backend};
    bool ended = false;
};

TEST_F(PaletteEditor, StartsOnColourZeroWithRedSelected) {
    machine.SetColour(12);
    Run("");
    EXPECT_FALSE(ended);
    const std::string swatches = Shadow(23, 1, 80);
    EXPECT_EQ(swatches.substr(0, 5), std::string(5, '\xDB'));
    EXPECT_EQ(swatches.substr(5), std::string(75, '*'));
    for (int i = 1; i < 16; ++i) EXPECT_TRUE(InkIs(23, 5 * i + 1, i)) << "swatch " << i;
    // Colour 0 of the test palette is (0, 0, 0).
    EXPECT_EQ(Values(), "-> [R]ed  0|   [G]rn  0|   [B]lu  0");
    EXPECT_TRUE(InkIs(25, 35, 15));
    EXPECT_TRUE(InkIs(27, 45, 15));
    EXPECT_EQ(Shadow(29, 7, 68),
              "[SPC] Color  [Esc] Quit   [+] Increase RGB  [-] Decrease RGB  [U]ndo");
    EXPECT_TRUE(InkIs(29, 7, 12));  // the colour in force when the editor started
    EXPECT_EQ(machine.WindowTop(), 1);
    EXPECT_EQ(machine.WindowBottom(), 30);
    // The picture above the editor's rows is untouched.
    EXPECT_EQ(machine.PlanarPixel(100, 100), 6);
}

TEST_F(PaletteEditor, EscFirstLeavesEveryRegisterAsItWas) {
    std::vector<host::Rgb6> before;
    for (int i = 0; i < 256; ++i) before.push_back(Reg(i));
    Run("{Esc}");
    EXPECT_TRUE(ended);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(Reg(i), before[i]) << i;
}

// Components stop at 63 and 0; each press writes the register at once.
TEST_F(PaletteEditor, PlusAndMinusStepOneComponentWithinItsRange) {
    machine.SetDac(0, Rgb(62, 1, 30));
    const auto seen = Snapshots("+++g--b+r-\x1b");
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen[1].reg0, Rgb(63, 1, 30));
    EXPECT_EQ(seen[3].reg0, Rgb(63, 1, 30));  // stays at 63
    EXPECT_EQ(seen[3].values, "-> [R]ed 63|   [G]rn  1|   [B]lu 30");
    EXPECT_EQ(seen[6].reg0, Rgb(63, 0, 30));  // stays at 0
    EXPECT_EQ(Reg(0), Rgb(62, 0, 31));
    EXPECT_EQ(seen[10].values, "-> [R]ed 62|   [G]rn  0|   [B]lu 31");
    EXPECT_TRUE(ended);
    for (int i = 1; i < 256; ++i) EXPECT_EQ(Reg(i), Rgb(i % 64, (i * 3) % 64, (i * 7) % 64)) << i;
}

TEST_F(PaletteEditor, SpaceMovesToTheNextColourAndWrapsAfterFifteen) {
    const auto seen = Snapshots(std::string(16, ' ') + "\x1b");
    ASSERT_EQ(seen.size(), 17u);
    EXPECT_EQ(seen[15].swatches, std::string(75, '*') + std::string(5, '\xDB'));
    EXPECT_EQ(seen[15].values, "-> [R]ed 15|   [G]rn 45|   [B]lu 41");
    EXPECT_EQ(seen[16].swatches, std::string(5, '\xDB') + std::string(75, '*'));
    EXPECT_EQ(seen[16].values, "-> [R]ed  0|   [G]rn  0|   [B]lu  0");
    EXPECT_EQ(seen[5].swatches.substr(25, 5), std::string(5, '\xDB'));
}

// Undo returns the colour to what it was when it was selected, however many changes came
// since, and can be repeated; moving on forgets the old colour's saved components.
TEST_F(PaletteEditor, UndoRestoresTheColourAsSelected) {
    //                             0123456789012345678 9
    const auto seen = Snapshots("   ++g-Ub+++U-- +UU\x1b");
    ASSERT_EQ(seen.size(), 20u);
    EXPECT_EQ(seen[7].reg3, Rgb(5, 8, 21));  // before U: red up twice, green down once
    EXPECT_EQ(seen[8].reg3, Rgb(3, 9, 21));  // as selected
    EXPECT_EQ(seen[8].values, "   [R]ed  3|-> [G]rn  9|   [B]lu 21");
    EXPECT_EQ(seen[12].reg3, Rgb(3, 9, 24));
    EXPECT_EQ(seen[13].reg3, Rgb(3, 9, 21));  // undone again
    EXPECT_EQ(seen[19].reg3, Rgb(3, 9, 19));  // kept: undo now belongs to colour 4
    EXPECT_EQ(seen[18].reg4, Rgb(4, 12, 28));
    EXPECT_EQ(seen[19].values, "   [R]ed  4|   [G]rn 12|-> [B]lu 28");
    EXPECT_EQ(Reg(3), Rgb(3, 9, 19));
    EXPECT_EQ(Reg(4), Rgb(4, 12, 28));
}

TEST_F(PaletteEditor, UndoRightAfterEntryChangesNothing) {
    Run("UU{Esc}");
    EXPECT_TRUE(ended);
    EXPECT_EQ(Reg(0), Rgb(0, 0, 0));
}

// Keys without an action of their own only print the value lines again; r, g and b move the
// arrow. Extended keys count as their second character.
TEST_F(PaletteEditor, OtherKeysRewriteTheValueLines) {
    backend.keys = {host::Key::Char('x'), host::Key::Char('G'),
                    host::Key::ExtendedScan(host::keys::Up),
                    host::Key::ExtendedScan(host::keys::Insert), host::Key::Char(host::keys::Esc)};
    std::vector<std::string> seen;
    std::vector<bool> drawn;
    backend.beforeKey = [&](host::Machine& m, std::size_t) {
        seen.push_back(Values());
        drawn.push_back(InkIs(25, 38, 15) && InkIs(26, 38, 15) && InkIs(27, 45, 15));
        // Wipe the lines: only a rewrite brings them back before the next key.
        for (int y = 24 * 16; y < 27 * 16; ++y)
            for (int x = 34 * 8; x < 45 * 8; ++x) m.SetPlanarPixel(x, y, 0);
    };
    Run("");
    ASSERT_TRUE(ended);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(drawn, std::vector<bool>(5, true));
    EXPECT_EQ(seen[1], seen[0]);              // x: the same lines again
    EXPECT_EQ(seen[2].substr(12, 3), "-> ");  // G: green
    EXPECT_EQ(seen[3], seen[2]);              // Up counts as 'H': nothing else
    EXPECT_EQ(seen[4].substr(0, 3), "-> ");   // Insert counts as 'R': red
    EXPECT_TRUE(InkOf(25, 38).empty());       // Esc leaves without a rewrite
    EXPECT_EQ(Reg(0), Rgb(0, 0, 0));
}

// The register is read afresh before every change, so a change made elsewhere is kept.
TEST_F(PaletteEditor, ChangesStartFromTheRegisterAsItIs) {
    backend.keys = {host::Key::Char('+'), host::Key::Char('+'), host::Key::Char(host::keys::Esc)};
    backend.beforeKey = [&](host::Machine& m, std::size_t i) {
        if (i == 1) m.SetDac(0, Rgb(40, 1, 2));
    };
    Run("");
    EXPECT_EQ(Reg(0), Rgb(41, 1, 2));
}

TEST_F(PaletteEditor, EditingColourFifteenRecoloursTheValueLines) {
    Run(std::string(15, ' ') + "---{Esc}");
    EXPECT_EQ(Reg(15), Rgb(12, 45, 41));
    // The value lines are drawn with register 15, so they show its new colour.
    EXPECT_TRUE(InkIs(26, 40, 15));
}

}  // namespace
