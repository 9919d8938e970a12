#include "engine/colour_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/reference_engine.h"

namespace engine {
// Failure messages name the search instead of dumping its bytes.
void PrintTo(SearchKind kind, std::ostream* out) {
    *out << SearchKindName(kind);
}
}  // namespace engine

namespace {

using engine::ColourEngine;
using engine::ColumnTableSize;
using engine::LineSlotBytes;
using engine::LineSlotStride;
using engine::LineWindowBytes;
using engine::SearchKind;

struct Rgb {
    int r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

struct ModelPalette {
    std::array<Rgb, 256> entries{};
};

// ---- Fixture helpers ----

std::vector<SearchKind> AvailableKinds() {
    std::vector<SearchKind> kinds;
    for (SearchKind kind :
         {SearchKind::Scalar, SearchKind::Sse2, SearchKind::Avx2, SearchKind::Avx512}) {
        if (engine::SearchKindAvailable(kind)) kinds.push_back(kind);
    }
    return kinds;
}

std::array<std::uint8_t, 768> PaletteTable(const ModelPalette& palette) {
    std::array<std::uint8_t, 768> table{};
    for (int i = 0; i < 256; ++i) {
        table[3 * i] = static_cast<std::uint8_t>(palette.entries[i].r);
        table[3 * i + 1] = static_cast<std::uint8_t>(palette.entries[i].g);
        table[3 * i + 2] = static_cast<std::uint8_t>(palette.entries[i].b);
    }
    return table;
}

Rgb EngineEntry(const ColourEngine& engine, int i) {
    const engine::Rgb c = engine.Colour(i);
    return {c.Red, c.Green, c.Blue};
}

// The tests' components as the engine's, and back.
engine::Rgb Six(Rgb c) {
    return {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
            static_cast<std::uint8_t>(c.b)};
}
Rgb Model(engine::Rgb c) {
    return {c.Red, c.Green, c.Blue};
}

// The tests' tables say 4 or 9, the pixels of a block.
engine::BlockSize Block(int matrix) {
    EXPECT_TRUE(matrix == 4 || matrix == 9) << matrix;
    return matrix == 9 ? engine::BlockSize::ThreeByThree : engine::BlockSize::TwoByTwo;
}

void LoadColumns(ColourEngine& engine, const std::vector<int>& columns) {
    std::array<std::int16_t, ColumnTableSize> table{};
    for (std::size_t x = 0; x < columns.size(); ++x) {
        table[x] = static_cast<std::int16_t>(columns[x]);
    }
    engine.LoadColumnTable(table, LineSlotBytes);
}

// A window of three slots, every pixel of one colour unless set otherwise.
struct Window {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(LineWindowBytes, 0);
    void Fill(std::uint8_t colour) {
        for (int slot = 0; slot < 3; ++slot) {
            std::fill_n(bytes.begin() + slot * LineSlotStride, LineSlotBytes, colour);
        }
    }
    // A side x side block of one colour with its left column at `column`.
    void Block(int column, int side, std::uint8_t colour) {
        for (int slot = 0; slot < side; ++slot) {
            std::fill_n(bytes.begin() + slot * LineSlotStride + column, side, colour);
        }
    }
    std::uint8_t& At(int slot, int column) { return bytes[slot * LineSlotStride + column]; }
};

// Runs one span through the engine with the given search.
struct SpanRun {
    int lastIndex;
    std::vector<std::uint8_t> dest;
};

SpanRun RunSpan(SearchKind kind, ColourEngine& engine, int lastIndex, int cutoff, int matrix,
                const Window& window, int width, const engine::ColourAdded& added = {}) {
    SpanRun run{0, std::vector<std::uint8_t>(width, 0xEE)};
    run.lastIndex = engine::ProcessSpanUsing(kind, engine, lastIndex, cutoff, Block(matrix),
                                             window.bytes.data(), run.dest.data(), width, added);
    return run;
}

// A 16-colour source palette: 0-14 dark greys, 15 a bright yellow well away from all of them.
ModelPalette SixteenColourSource() {
    ModelPalette palette;
    for (int i = 0; i < 15; ++i) palette.entries[i] = {i, i, i};
    palette.entries[15] = {63, 63, 0};
    return palette;
}

class ColourEngineKinds : public testing::TestWithParam<SearchKind> {};

INSTANTIATE_TEST_SUITE_P(Searches, ColourEngineKinds, testing::ValuesIn(AvailableKinds()),
                         [](const testing::TestParamInfo<SearchKind>& param) {
                             return std::string(engine::SearchKindName(param.param));
                         });

// ---- Tables ----

TEST(ColourEngineTables, LoadKeepsSixBitsFillsSquaresAndStoresBack) {
    std::array<std::uint8_t, 768> table{};
    for (int i = 0; i < 768; ++i) table[i] = static_cast<std::uint8_t>((i * 7) % 64);
    table[3 * 200] = 0xFF;  // a byte no colour register could hold
    ColourEngine engine;
    engine.LoadPaletteTables(table);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(engine.Square(i), i * i);
    EXPECT_EQ(engine.Colour(200).Red, 63);
    EXPECT_EQ(engine.Colour(5).Green, (16 * 7) % 64);

    std::array<std::uint8_t, 768> stored{};
    engine.StorePaletteTables(stored);
    table[3 * 200] = 63;
    EXPECT_EQ(stored, table);
}

TEST(ColourEngineTables, ColumnTableIsCopiedAndOutOfRangeEntriesClamped) {
    std::array<std::int16_t, ColumnTableSize> table{};
    for (int x = 0; x < ColumnTableSize; ++x) table[x] = static_cast<std::int16_t>(2 * x);
    table[3] = -5;
    table[799] = 30000;
    ColourEngine engine;
    engine.LoadColumnTable(table, LineSlotBytes);
    EXPECT_EQ(engine.Column(0), 0);
    EXPECT_EQ(engine.Column(2), 4);
    EXPECT_EQ(engine.Column(3), 0);
    EXPECT_EQ(engine.Column(798), 1596);
    EXPECT_EQ(engine.Column(799), LineSlotBytes - 1);
}

// ---- Block averaging ----

struct AverageCase {
    const char* name;
    int matrix;
    std::vector<int> reds;  // slot by slot, left to right
    int expected;
};

TEST(ColourEngineAverage, TruncatesAndReadsOnlyTheBlock) {
    const std::vector<AverageCase> cases = {
        {"2x2 rounds down to 0", 4, {0, 0, 0, 3}, 0},
        {"2x2 rounds down to 62", 4, {63, 63, 63, 62}, 62},
        {"2x2 exact", 4, {10, 20, 30, 40}, 25},
        {"3x3 rounds down", 9, {63, 63, 63, 63, 63, 63, 63, 63, 62}, 62},
        {"3x3 small", 9, {0, 0, 0, 0, 0, 0, 0, 0, 8}, 0},
        {"3x3 exact", 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 5},
    };
    for (const AverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int side = c.matrix == 9 ? 3 : 2;
        // Palette entry k+1 has red reds[k]; green and blue mark the position so that a
        // pixel read from the wrong place would show.
        ModelPalette palette;
        palette.entries[200] = {63, 63, 63};  // everywhere outside the block
        Window window;
        window.Fill(200);
        const int column = 37;
        for (int k = 0; k < side * side; ++k) {
            palette.entries[k + 1] = {c.reds[k], k, 2 * k};
            window.At(k / side, column + k % side) = static_cast<std::uint8_t>(k + 1);
        }
        ColourEngine engine;
        engine.LoadPaletteTables(PaletteTable(palette));
        engine::BlockAverage(engine, window.bytes.data(), column, Block(c.matrix));
        const int n = side * side;
        EXPECT_EQ(engine.Average().Red, c.expected);
        EXPECT_EQ(engine.Average().Green, (n * (n - 1) / 2) / c.matrix);
        EXPECT_EQ(engine.Average().Blue, (n * (n - 1)) / c.matrix);
    }
}

// ---- Nearest colour ----

TEST_P(ColourEngineKinds, EqualDistancesGoToTheHigherIndex) {
    ModelPalette palette;
    for (int i = 0; i < 256; ++i) palette.entries[i] = {0, 0, 0};
    // Exact duplicates at 3 and 7; 9 is just as near as 8 from the other side.
    palette.entries[3] = palette.entries[7] = {30, 30, 30};
    palette.entries[8] = {50, 28, 20};
    palette.entries[9] = {50, 32, 20};
    ColourEngine engine;
    engine.LoadPaletteTables(PaletteTable(palette));

    engine.SetAverage({30, 30, 30});
    engine::NearestColourUsing(GetParam(), engine, 12);
    EXPECT_EQ(engine.FoundIndex(), 7);
    EXPECT_EQ(engine.BestDistance(), 0);

    engine.SetAverage({50, 30, 20});
    engine::NearestColourUsing(GetParam(), engine, 12);
    EXPECT_EQ(engine.FoundIndex(), 9);
    EXPECT_EQ(engine.BestDistance(), 4);
    // With 9 not yet a candidate, 8 is the answer.
    engine::NearestColourUsing(GetParam(), engine, 9);
    EXPECT_EQ(engine.FoundIndex(), 8);
}

TEST_P(ColourEngineKinds, LastIndexZeroStillExaminesEntryZero) {
    ModelPalette palette;
    palette.entries[0] = {10, 0, 0};
    palette.entries[1] = {40, 40, 40};
    ColourEngine engine;
    engine.LoadPaletteTables(PaletteTable(palette));
    engine.SetAverage({40, 40, 40});
    engine::NearestColourUsing(GetParam(), engine, 0);
    EXPECT_EQ(engine.FoundIndex(), 0);
    EXPECT_EQ(engine.BestDistance(), 30 * 30 + 40 * 40 + 40 * 40);
}

// Ties 1, 8, 16, 32, 64 and 128 entries apart: 8 apart meet in the same SSE2 lane, 16 in the
// same AVX2 lane, 32 in the same AVX-512 lane; the others meet only when the lanes are joined.
// Every kernel must let the later of equally near entries win, at every place in the palette.
TEST_P(ColourEngineKinds, TiesAtEveryLaneDistanceGoToTheLaterIndex) {
    const Rgb average{20, 30, 40};
    for (const int gap : {1, 8, 16, 32, 64, 128}) {
        for (const int first : {0, 1, 7, 15, 31, 33, 100, 200}) {
            const int second = first + gap;
            if (second > 254) continue;
            for (const bool exact : {true, false}) {
                SCOPED_TRACE(testing::Message() << "gap " << gap << " first " << first
                                                << (exact ? " exact" : " mirrored"));
                ModelPalette palette;
                for (Rgb& e : palette.entries) e = {63, 0, 0};  // far from the average
                // Both at distance 0, or both at 4 from opposite sides.
                palette.entries[first] = exact ? average : Rgb{22, 30, 40};
                palette.entries[second] = exact ? average : Rgb{18, 30, 40};
                ColourEngine engine;
                engine.LoadPaletteTables(PaletteTable(palette));
                engine.SetAverage(Six(average));
                const int distance = exact ? 0 : 4;
                for (const int lastIndex : {second + 1, 255}) {
                    engine::NearestColourUsing(GetParam(), engine, lastIndex);
                    EXPECT_EQ(engine.FoundIndex(), second) << "last index " << lastIndex;
                    EXPECT_EQ(engine.BestDistance(), distance);
                }
                // Until the later one is a candidate, the earlier one is the answer.
                engine::NearestColourUsing(GetParam(), engine, second);
                EXPECT_EQ(engine.FoundIndex(), first);
                EXPECT_EQ(engine.BestDistance(), distance);
            }
        }
    }
}

// Vector searches must agree with the plain loop bit for bit, on palettes full of ties too.
TEST(ColourEngineSearch, EveryKindMatchesTheScalarSearch) {
    std::mt19937 random(1234);
    const std::vector<SearchKind> kinds = AvailableKinds();
    for (int trial = 0; trial < 4000; ++trial) {
        // Few distinct levels make equal distances common; full range tests the sums.
        const int levels = trial % 3 == 0 ? 3 : 64;
        std::uniform_int_distribution<int> level(0, levels - 1);
        auto component = [&] { return level(random) * 63 / (levels - 1); };
        ModelPalette palette;
        for (Rgb& e : palette.entries) e = {component(), component(), component()};
        ColourEngine engine;
        engine.LoadPaletteTables(PaletteTable(palette));
        const int lastIndex =
            trial % 7 == 0 ? 255 : std::uniform_int_distribution<int>(0, 255)(random);
        const Rgb average{component(), component(), component()};
        engine.SetAverage(Six(average));
        engine::NearestColourScalar(engine, lastIndex);
        const int found = engine.FoundIndex();
        const int distance = engine.BestDistance();
        ASSERT_LT(found, std::max(lastIndex, 1));
        for (SearchKind kind : kinds) {
            SCOPED_TRACE(engine::SearchKindName(kind));
            // A search for the opposite colour first, so that the one checked must write.
            engine.SetAverage(Six(Rgb{63 - average.r, 63 - average.g, 63 - average.b}));
            engine::NearestColourScalar(engine, 255);
            engine.SetAverage(Six(average));
            engine::NearestColourUsing(kind, engine, lastIndex);
            ASSERT_EQ(engine.FoundIndex(), found) << "trial " << trial << " last " << lastIndex;
            ASSERT_EQ(engine.BestDistance(), distance) << "trial " << trial;
        }
    }
}

// ---- Palette growth ----

// A 16-colour source starts at LastIndex 15: colour 15 is not yet a candidate.
TEST_P(ColourEngineKinds, SourceColourFifteenBecomesACandidateOnlyAfterGrowth) {
    const ModelPalette source = SixteenColourSource();
    ColourEngine engine;
    engine.LoadPaletteTables(PaletteTable(source));
    LoadColumns(engine, {0});
    Window window;

    window.Fill(15);
    SpanRun run = RunSpan(GetParam(), engine, 15, 40, 4, window, 1);
    EXPECT_EQ(run.lastIndex, 16);
    EXPECT_EQ(run.dest[0], 16);
    EXPECT_EQ(EngineEntry(engine, 16), (Rgb{63, 63, 0}));

    run = RunSpan(GetParam(), engine, 16, 40, 4, window, 1);
    EXPECT_EQ(run.lastIndex, 16);
    EXPECT_EQ(run.dest[0], 15);

    window.Fill(0);
    window.Block(0, 2, 15);
    window.At(1, 1) = 0;  // average (47, 47, 0): a new colour
    run = RunSpan(GetParam(), engine, 16, 40, 4, window, 1);
    EXPECT_EQ(run.lastIndex, 17);
    EXPECT_EQ(EngineEntry(engine, 17), (Rgb{47, 47, 0}));

    window.Fill(15);
    run = RunSpan(GetParam(), engine, 17, 40, 4, window, 1);
    EXPECT_EQ(run.lastIndex, 17);
    EXPECT_EQ(run.dest[0], 16);  // same distance as 15, higher index
}

TEST_P(ColourEngineKinds, FullPaletteStopsGrowingAndUsesTheNearestOfTheRest) {
    ModelPalette palette;
    for (int i = 0; i < 256; ++i) palette.entries[i] = {i % 64, 0, 0};
    palette.entries[255] = {20, 40, 60};  // an exact match that is not a candidate
    palette.entries[77] = {20, 40, 55};
    const auto table = PaletteTable(palette);
    ColourEngine engine;
    engine.LoadPaletteTables(table);
    LoadColumns(engine, {0, 3});
    Window window;
    window.Fill(255);

    const SpanRun run = RunSpan(GetParam(), engine, 255, 1, 9, window, 2);
    EXPECT_EQ(run.lastIndex, 255);
    EXPECT_EQ(run.dest, (std::vector<std::uint8_t>{77, 77}));
    EXPECT_EQ(engine.BestDistance(), 25);
    std::array<std::uint8_t, 768> stored{};
    engine.StorePaletteTables(stored);
    EXPECT_EQ(stored, table);
}

// The palette fills from 254 to 255 entries in one span: the colour that makes it full is
// still added (at 255), the next new one is not, and entry 255 is never a candidate.
TEST_P(ColourEngineKinds, PaletteFillsAtEntry255AndNoFurther) {
    ModelPalette palette;
    palette.entries[1] = {60, 0, 0};
    palette.entries[2] = {0, 60, 0};
    palette.entries[3] = {0, 0, 60};
    ColourEngine engine;
    engine.LoadPaletteTables(PaletteTable(palette));
    // Four 2x2 blocks, each half one colour, half another: 1+2, 2+3, 1+3, 2+3 again.
    const std::vector<int> columns = {0, 2, 4, 6};
    LoadColumns(engine, columns);
    Window window;
    const std::uint8_t halves[4][2] = {{1, 2}, {2, 3}, {1, 3}, {2, 3}};
    for (int b = 0; b < 4; ++b) {
        for (int dx = 0; dx < 2; ++dx) {
            window.At(0, 2 * b + dx) = halves[b][0];
            window.At(1, 2 * b + dx) = halves[b][1];
        }
    }
    const SpanRun run = RunSpan(GetParam(), engine, 253, 1, 4, window, 4);

    testing_support::ReferenceEngine model(PaletteTable(palette), 253, 1, 4, LineSlotBytes);
    model.SetSlots(window.bytes, LineSlotStride);
    std::vector<std::uint8_t> expected(4);
    model.ConvertRow(columns, expected.data());
    EXPECT_EQ(run.dest, expected);
    EXPECT_EQ(run.lastIndex, 255);
    EXPECT_EQ(model.LastIndex(), 255);
    EXPECT_EQ(run.dest[0], 254);
    EXPECT_EQ(run.dest[1], 255);
    EXPECT_NE(run.dest[3], 255);  // its exact colour is entry 255, which is no candidate
    EXPECT_EQ(EngineEntry(engine, 254), (Rgb{30, 30, 0}));
    EXPECT_EQ(EngineEntry(engine, 255), (Rgb{0, 30, 30}));
}

// A colour stored with AddColour replaces one that earlier searches found: the next search
// sees the new colour, whether the answer was remembered or came from a region list.
TEST_P(ColourEngineKinds, AColourChangedAfterASearchIsSeenByTheNextOne) {
    ModelPalette palette;
    for (int i = 0; i < 100; ++i) palette.entries[i] = {i % 64, i * 7 % 64, i * 13 % 64};
    palette.entries[40] = {31, 30, 30};   // the nearest to the pixels' colour
    palette.entries[41] = {30, 31, 31};   // the nearest once 40 is changed
    palette.entries[200] = {30, 30, 30};  // the pixels' colour, not a candidate
    std::vector<int> columns;
    for (int x = 0; x < 320; ++x) columns.push_back(2 * x);
    Window window;
    window.Fill(200);
    ModelPalette changed = palette;
    changed.entries[40] = {63, 0, 63};

    for (const auto order :
         {engine::ShortcutOrder::AnswersFirst, engine::ShortcutOrder::RegionsFirst}) {
        SCOPED_TRACE(static_cast<int>(order));
        ColourEngine engine;
        engine.SetShortcuts(order);
        engine.LoadPaletteTables(PaletteTable(palette));
        LoadColumns(engine, columns);
        // Twice, so that the answers are remembered and the region's list is made.
        for (int pass = 0; pass < 2; ++pass) {
            const SpanRun before = RunSpan(GetParam(), engine, 100, 99, 4, window, 320);
            ASSERT_EQ(before.dest, std::vector<std::uint8_t>(320, 40));
        }
        engine.SetAverage(Six(changed.entries[40]));
        engine.AddColour(40);
        EXPECT_EQ(EngineEntry(engine, 40), changed.entries[40]);
        const SpanRun after = RunSpan(GetParam(), engine, 100, 99, 4, window, 320);

        ColourEngine fresh;
        fresh.SetShortcuts(engine::ShortcutOrder::None);
        fresh.LoadPaletteTables(PaletteTable(changed));
        LoadColumns(fresh, columns);
        const SpanRun expected = RunSpan(GetParam(), fresh, 100, 99, 4, window, 320);
        EXPECT_EQ(after.dest, expected.dest);
        EXPECT_EQ(after.dest, std::vector<std::uint8_t>(320, 41));
    }
}

// A block becomes a new colour when its distance reaches the cutoff, not before.
TEST_P(ColourEngineKinds, CutoffDecidesBetweenReuseAndNewColour) {
    struct Case {
        int cutoff;
        int redStep;  // the block's red above entry 1's; distance = redStep squared
        bool adds;
    };
    const std::vector<Case> cases = {
        {1, 0, false},  {1, 1, true},   {40, 6, false}, {36, 6, true},
        {37, 6, false}, {99, 9, false}, {99, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cutoff " << c.cutoff << " step " << c.redStep);
        ModelPalette palette;
        palette.entries[1] = {10, 10, 10};
        palette.entries[2] = {10 + c.redStep, 10, 10};
        ColourEngine engine;
        engine.LoadPaletteTables(PaletteTable(palette));
        LoadColumns(engine, {0});
        Window window;
        window.Fill(2);
        const SpanRun run = RunSpan(GetParam(), engine, 2, c.cutoff, 4, window, 1);
        EXPECT_EQ(run.lastIndex, c.adds ? 3 : 2);
        EXPECT_EQ(run.dest[0], c.adds ? 3 : 1);
    }
}

// With cutoff 1 every block whose average is not already in the palette adds a colour.
TEST_P(ColourEngineKinds, CutoffOneAddsEveryInexactBlock) {
    ModelPalette palette;
    for (int i = 0; i < 16; ++i) palette.entries[i] = {i * 4, 63 - i * 4, i};
    ColourEngine engine;
    engine.LoadPaletteTables(PaletteTable(palette));
    std::vector<int> columns;
    Window window;
    // Block x mixes colours x % 16 and (x + 1) % 16 unless x is a multiple of 5, which is
    // a uniform block of an existing colour.
    for (int x = 0; x < 40; ++x) {
        columns.push_back(2 * x);
        const auto a = static_cast<std::uint8_t>(x % 16);
        const auto b = static_cast<std::uint8_t>(x % 5 == 0 ? a : (x + 1) % 16);
        window.At(0, 2 * x) = a;
        window.At(0, 2 * x + 1) = a;
        window.At(1, 2 * x) = b;
        window.At(1, 2 * x + 1) = b;
    }
    LoadColumns(engine, columns);
    const SpanRun run = RunSpan(GetParam(), engine, 15, 1, 4, window, 40);

    std::vector<Rgb> added;  // entry 16 + k
    for (int x = 0; x < 40; ++x) {
        SCOPED_TRACE(x);
        const Rgb a = palette.entries[x % 16];
        if (x % 5 == 0) {
            EXPECT_EQ(run.dest[x], x % 16);
            continue;
        }
        const Rgb b = palette.entries[(x + 1) % 16];
        const Rgb average{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
        const auto known = std::find(added.begin(), added.end(), average);
        if (known != added.end()) {
            EXPECT_EQ(run.dest[x], 16 + (known - added.begin()));
        } else {
            added.push_back(average);
            EXPECT_EQ(run.dest[x], 15 + static_cast<int>(added.size()));
        }
    }
    EXPECT_EQ(run.lastIndex, 15 + static_cast<int>(added.size()));
    for (std::size_t k = 0; k < added.size(); ++k) {
        EXPECT_EQ(EngineEntry(engine, 16 + static_cast<int>(k)), added[k]);
    }
}

// Every new colour is reported as it is added, in order, with its components.
TEST_P(ColourEngineKinds, NewColoursAreReportedAsTheyAreAdded) {
    ColourEngine engine;
    engine.LoadPaletteTables(PaletteTable(SixteenColourSource()));
    LoadColumns(engine, {0, 2, 4});
    Window window;
    window.Fill(15);
    window.At(0, 2) = 0;  // second block: three parts yellow, one part black

    struct Report {
        int index;
        Rgb colour;
        int lastIndexSoFar;  // entries the engine already holds when it reports
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
    const engine::ColourAdded hear = [&](int index, std::uint8_t r, std::uint8_t g,
                                         std::uint8_t b) {
        reports.push_back({index, {r, g, b}, EngineEntry(engine, index) == Rgb{r, g, b} ? 1 : 0});
    };
    const SpanRun run = RunSpan(GetParam(), engine, 15, 40, 4, window, 3, hear);
    EXPECT_EQ(run.lastIndex, 17);
    EXPECT_EQ(run.dest, (std::vector<std::uint8_t>{16, 17, 16}));
    EXPECT_EQ(reports, (std::vector<Report>{{16, {63, 63, 0}, 1}, {17, {47, 47, 0}, 1}}));

    // Without a listener the same conversion runs the same.
    engine.LoadPaletteTables(PaletteTable(SixteenColourSource()));
    const SpanRun quiet = RunSpan(GetParam(), engine, 15, 40, 4, window, 3);
    EXPECT_EQ(quiet.dest, run.dest);
    EXPECT_EQ(EngineEntry(engine, 17), (Rgb{47, 47, 0}));
}

// ---- Rows ----

TEST(ColourEngineLine, WritesExactlyItsOwnRow) {
    ColourEngine engine;
    engine.LoadPaletteTables(PaletteTable(SixteenColourSource()));
    std::vector<int> columns(320);
    for (int x = 0; x < 320; ++x) columns[x] = 2 * x;
    LoadColumns(engine, columns);
    Window window;
    for (int x = 0; x < 640; ++x)
        window.At(0, x) = window.At(1, x) = static_cast<std::uint8_t>(x / 2 % 15);

    std::vector<std::uint8_t> screen(64000, 0xEE);
    const int last = engine::ProcessLine(engine, 15, 1, engine::BlockSize::TwoByTwo,
                                         window.bytes.data(), screen.data(), 7);
    EXPECT_EQ(last, 15);
    for (int i = 0; i < 64000; ++i) {
        const int expected = i / 320 == 7 ? (i % 320) % 15 : 0xEE;
        ASSERT_EQ(screen[i], expected) << i;
    }
}

// Columns at or past the picture's width read its last column: blocks at the right edge, and
// blocks that start past it (the last column of the wider renderings), are averaged from the
// row's last pixels, never from what the slots hold beyond them.
TEST_P(ColourEngineKinds, ColumnsPastThePictureReadItsLastColumn) {
    ModelPalette palette;
    for (int k = 0; k < 8; ++k) palette.entries[k + 1] = {k * 8, 63 - k * 8, k};
    palette.entries[9] = {63, 63, 63};  // what the slots hold past the picture
    const auto table = PaletteTable(palette);
    for (const int width : {5, 640, LineSlotBytes}) {
        for (const int matrix : {4, 9}) {
            const int side = matrix == 9 ? 3 : 2;
            Window window;
            window.Fill(9);
            for (int slot = 0; slot < 3; ++slot) {
                for (int x = 0; x < width; ++x) {
                    window.At(slot, x) = static_cast<std::uint8_t>(1 + (x + slot * 3) % 8);
                }
            }
            std::vector<int> columns;
            for (int c = std::max(0, width - 3); c < width + 3; ++c) columns.push_back(c);
            ColourEngine engine;
            engine.LoadPaletteTables(table);
            std::array<std::int16_t, ColumnTableSize> entries{};
            for (std::size_t x = 0; x < columns.size(); ++x) {
                entries[x] = static_cast<std::int16_t>(columns[x]);
            }
            engine.LoadColumnTable(entries, width);
            for (const int c : columns) {
                SCOPED_TRACE(testing::Message()
                             << "width " << width << " matrix " << matrix << " column " << c);
                Rgb sum{0, 0, 0};
                for (int slot = 0; slot < side; ++slot) {
                    for (int dx = 0; dx < side; ++dx) {
                        const int x = std::min(std::min(c, LineSlotBytes - 1) + dx, width - 1);
                        const Rgb e = palette.entries[window.At(slot, x)];
                        sum = {sum.r + e.r, sum.g + e.g, sum.b + e.b};
                    }
                }
                engine::BlockAverage(engine, window.bytes.data(), std::min(c, LineSlotBytes - 1),
                                     Block(matrix));
                EXPECT_EQ(Model(engine.Average()),
                          (Rgb{sum.r / matrix, sum.g / matrix, sum.b / matrix}));
            }
            // The span loop averages the same blocks: with cutoff 1 each inexact block adds
            // its average as a colour, and a block past the edge that read the slots' 63s
            // would come out brighter than any.
            const SpanRun run =
                RunSpan(GetParam(), engine, 9, 1, matrix, window, static_cast<int>(columns.size()));
            testing_support::ReferenceEngine reference(table, 9, 1, matrix, width);
            reference.SetSlots(window.bytes, LineSlotStride);
            std::vector<std::uint8_t> expected(columns.size());
            reference.ConvertRow(columns, expected.data());
            EXPECT_EQ(run.dest, expected) << "width " << width << " matrix " << matrix;
            EXPECT_EQ(run.lastIndex, reference.LastIndex());
        }
    }
}

// Whole rows against the model: random pictures, palettes and cutoffs, palette carried over
// from row to row as in a run.
TEST_P(ColourEngineKinds, RandomRowsMatchTheModel) {
    std::mt19937 random(99);
    for (int trial = 0; trial < 60; ++trial) {
        const int matrix = trial % 2 == 0 ? 4 : 9;
        const int sourceColours = std::array{2, 4, 8, 16}[trial % 4];
        const int levels = trial % 3 == 0 ? 4 : 64;
        std::uniform_int_distribution<int> level(0, levels - 1);
        ModelPalette model;
        for (Rgb& e : model.entries) {
            e = {level(random) * 63 / (levels - 1), level(random) * 63 / (levels - 1),
                 level(random) * 63 / (levels - 1)};
        }
        const int cutoff = std::array{1, 2, 10, 40, 99, 0, 200}[trial % 7];
        int lastIndex = trial % 5 == 4 ? 250 : sourceColours - 1;
        const int width = std::array{320, 800, 1, 97}[trial % 4];
        std::vector<int> columns(width);
        for (int x = 0; x < width; ++x) {
            columns[x] = std::uniform_int_distribution<int>(0, LineSlotBytes - 1)(random);
        }

        ColourEngine engine;
        engine.LoadPaletteTables(PaletteTable(model));
        LoadColumns(engine, columns);
        testing_support::ReferenceEngine reference(PaletteTable(model), lastIndex, cutoff, matrix,
                                                   LineSlotBytes);
        for (int row = 0; row < 6; ++row) {
            Window window;
            // Mostly source colours; an occasional stray byte is looked up like any other.
            std::uniform_int_distribution<int> pixel(0, sourceColours - 1);
            for (std::uint8_t& b : window.bytes) {
                b = static_cast<std::uint8_t>(random() % 50 == 0 ? random() % 256 : pixel(random));
            }
            std::vector<std::uint8_t> expected(width);
            reference.SetSlots(window.bytes, LineSlotStride);
            reference.ConvertRow(columns, expected.data());
            const int expectedLast = reference.LastIndex();
            const SpanRun run =
                RunSpan(GetParam(), engine, lastIndex, cutoff, matrix, window, width);
            ASSERT_EQ(run.lastIndex, expectedLast) << "trial " << trial << " row " << row;
            ASSERT_EQ(run.dest, expected) << "trial " << trial << " row " << row;
            std::array<std::uint8_t, 768> stored{};
            engine.StorePaletteTables(stored);
            ASSERT_EQ(stored, reference.Palette()) << "trial " << trial << " row " << row;
            lastIndex = expectedLast;
        }
    }
}

// Rows of a 16-colour source, the usual picture: the vector searches average the whole span's
// blocks at once from such rows. Pictures narrower than the slots and column tables reaching
// past them (blocks at the edge read the last column), every last index (below 15 the span may
// add a colour a pixel is, so blocks are averaged one by one), odd span widths, and slots that
// hold other bytes past the picture, which the blocks never read.
TEST_P(ColourEngineKinds, SixteenColourRowsMatchTheModel) {
    std::mt19937 random(1616);
    struct Case {
        int pictureWidth, width;
        bool spread;  // columns anywhere in the slots rather than rising across the picture
    };
    const Case cases[] = {{640, 800, false},
                          {640, 320, false},
                          {1, 7, false},
                          {17, 40, false},
                          {33, 97, true},
                          {LineSlotBytes, 800, false},
                          {LineSlotBytes, 320, true},
                          {300, 800, true},
                          {5, 10, true}};
    for (const Case& c : cases) {
        for (const int lastIndex : {0, 14, 15, 100, 255}) {
            for (const int matrix : {4, 9}) {
                const std::string where = "picture " + std::to_string(c.pictureWidth) + " width " +
                                          std::to_string(c.width) + " last " +
                                          std::to_string(lastIndex) + " matrix " +
                                          std::to_string(matrix);
                std::uniform_int_distribution<int> component(0, 63), pixel(0, 15);
                std::array<std::uint8_t, 768> table{};
                for (std::uint8_t& v : table) v = static_cast<std::uint8_t>(component(random));
                std::array<std::int16_t, ColumnTableSize> entries{};
                std::vector<int> columns(c.width);
                for (int x = 0; x < c.width; ++x) {
                    columns[x] =
                        c.spread ? std::uniform_int_distribution<int>(0, LineSlotBytes - 1)(random)
                                 : x * (c.pictureWidth + 2) / c.width;
                    entries[x] = static_cast<std::int16_t>(columns[x]);
                }
                ColourEngine engine;
                engine.LoadPaletteTables(table);
                engine.LoadColumnTable(entries, c.pictureWidth);
                testing_support::ReferenceEngine reference(table, lastIndex, 6, matrix,
                                                           c.pictureWidth);
                int last = lastIndex;
                for (int row = 0; row < 3; ++row) {
                    Window window;
                    for (int slot = 0; slot < 3; ++slot) {
                        for (int x = 0; x < LineSlotBytes; ++x) {
                            window.At(slot, x) = static_cast<std::uint8_t>(
                                x < c.pictureWidth ? pixel(random) : 16 + x % 200);
                        }
                    }
                    std::vector<std::uint8_t> expected(c.width);
                    reference.SetSlots(window.bytes, LineSlotStride);
                    reference.ConvertRow(columns, expected.data());
                    const SpanRun run =
                        RunSpan(GetParam(), engine, last, 6, matrix, window, c.width);
                    ASSERT_EQ(run.dest, expected) << where << " row " << row;
                    ASSERT_EQ(run.lastIndex, reference.LastIndex()) << where << " row " << row;
                    last = run.lastIndex;
                }
            }
        }
    }
}

}  // namespace

// ---- Remembered answers ----

namespace {

// Two engines on the same tables, one remembering its answers and one searching every pixel
// in full with the plain loop; every span must come out the same from both.
struct CachedAndFull {
    ColourEngine cached, full;
    explicit CachedAndFull(const std::array<std::uint8_t, 768>& table,
                           const std::vector<int>& columns,
                           engine::ShortcutOrder order = engine::ShortcutOrder::Adaptive) {
        cached.SetShortcuts(order);
        full.SetShortcuts(engine::ShortcutOrder::None);
        for (ColourEngine* e : {&cached, &full}) {
            e->LoadPaletteTables(table);
            LoadColumns(*e, columns);
        }
    }
    // Runs one span on both; false (with a failure) when they differ.
    int Span(SearchKind kind, int lastIndex, int cutoff, int matrix, const Window& window,
             int width, const std::string& where) {
        const SpanRun a = RunSpan(kind, cached, lastIndex, cutoff, matrix, window, width);
        const SpanRun b =
            RunSpan(SearchKind::Scalar, full, lastIndex, cutoff, matrix, window, width);
        EXPECT_EQ(a.lastIndex, b.lastIndex) << where;
        EXPECT_EQ(a.dest, b.dest) << where;
        std::array<std::uint8_t, 768> pa{}, pb{};
        cached.StorePaletteTables(pa);
        full.StorePaletteTables(pb);
        EXPECT_EQ(pa, pb) << where;
        return b.lastIndex;
    }
};

// Random palettes with many equal entries, source pictures of few colours (so that averages
// repeat) and a stray byte now and then.
std::array<std::uint8_t, 768> TiedPalette(std::mt19937& random, int levels) {
    std::array<std::uint8_t, 768> table{};
    std::uniform_int_distribution<int> level(0, levels - 1);
    for (std::uint8_t& c : table) c = static_cast<std::uint8_t>(level(random) * 63 / (levels - 1));
    return table;
}

void FillWindow(Window& window, std::mt19937& random, int colours) {
    std::uniform_int_distribution<int> pixel(0, colours - 1);
    for (std::uint8_t& b : window.bytes) {
        b = static_cast<std::uint8_t>(random() % 200 == 0 ? random() % 256 : pixel(random));
    }
}

}  // namespace

// Every cutoff from 1 to 99 (and the out-of-range 0 and 200), 2x2 and 3x3, palettes that fill
// up to the 255 cap: rows carried over as in a run, so answers are reused and extended over
// the colours added since.
TEST_P(ColourEngineKinds, RememberedAnswersEqualTheFullSearchAtEveryCutoff) {
    std::mt19937 random(4321);
    std::vector<int> cutoffs = {0, 200};
    for (int c = 1; c <= 99; ++c) cutoffs.push_back(c);
    for (const int cutoff : cutoffs) {
        const int matrix = cutoff % 2 == 0 ? 4 : 9;
        const int sourceColours = std::array{2, 4, 16}[cutoff % 3];
        const auto table = TiedPalette(random, cutoff % 4 == 0 ? 3 : 64);
        std::vector<int> columns(320);
        for (int x = 0; x < 320; ++x) columns[x] = x * 637 / 319;
        CachedAndFull engines(table, columns);
        int lastIndex = cutoff % 5 == 0 ? 240 : sourceColours - 1;
        for (int row = 0; row < 8 && !HasFailure(); ++row) {
            Window window;
            FillWindow(window, random, sourceColours);
            lastIndex =
                engines.Span(GetParam(), lastIndex, cutoff, matrix, window, 320,
                             "cutoff " + std::to_string(cutoff) + " row " + std::to_string(row));
        }
    }
}

// A remembered answer followed by an entry at exactly the same distance coming in: the later
// entry wins, as it does in the full search.
TEST_P(ColourEngineKinds, RememberedAnswersGiveWayToLaterEqualEntries) {
    ModelPalette palette;
    for (Rgb& e : palette.entries) e = {0, 0, 0};
    palette.entries[1] = {20, 20, 20};  // 100 from the block's average (30, 20, 20)
    palette.entries[2] = {40, 20, 20};  // as far on the other side
    palette.entries[5] = {28, 20, 20};  // the block: two pixels of 5, two of 6
    palette.entries[6] = {32, 20, 20};
    CachedAndFull engines(PaletteTable(palette), {0});
    Window window;
    window.Fill(5);
    window.At(0, 1) = window.At(1, 1) = 6;
    // Last index 2: candidates 0 and 1; 100 is below cutoff 200, so entry 1 is reused.
    engines.Span(GetParam(), 2, 200, 4, window, 1, "first");
    EXPECT_EQ(engines.cached.FoundIndex(), 1);
    // Last index 3: entry 2 has come in, at the same distance.
    engines.Span(GetParam(), 3, 200, 4, window, 1, "second");
    EXPECT_EQ(engines.cached.FoundIndex(), 2);
    EXPECT_EQ(engines.cached.BestDistance(), 100);
}

// A caller that goes back to a lower last index overwrites entries that earlier answers were
// found among; those answers must not be used again.
TEST_P(ColourEngineKinds, GoingBackToALowerLastIndexForgetsTheAnswers) {
    std::mt19937 random(77);
    for (int trial = 0; trial < 20 && !HasFailure(); ++trial) {
        const auto table = TiedPalette(random, 64);
        std::vector<int> columns(200);
        for (int x = 0; x < 200; ++x) columns[x] = x * 3;
        CachedAndFull engines(table, columns);
        Window window;
        FillWindow(window, random, 4);
        engines.Span(GetParam(), 230, 30, 4, window, 200, "high");
        engines.Span(GetParam(), 10, 30, 4, window, 200, "low");
        FillWindow(window, random, 4);
        engines.Span(GetParam(), 10, 30, 4, window, 200, "low again");
    }
}

// ---- Region lists ----

namespace {

using engine::RegionIndex;
using engine::ShortcutOrder;

// Lists of the current generation: how many are in use and how many are too long to be used.
struct RegionCounts {
    int used = 0, tooLong = 0;
};
RegionCounts CountRegions(const ColourEngine& e) {
    RegionCounts counts;
    for (const RegionIndex::Region& region : e.Regions().Regions) {
        if (region.Generation != e.Regions().Generation || region.Covered == 0) continue;
        ++(region.Unusable ? counts.tooLong : counts.used);
    }
    return counts;
}

bool KindHasRegionLists(SearchKind kind) {
    return kind == SearchKind::Avx2 || kind == SearchKind::Avx512;
}

// A palette whose first sixteen entries (the source's colours) lie around `centre` and the rest
// as `rest` says.
enum class Spread { Uniform, Lattice, Cluster };
std::array<std::uint8_t, 768> RegionPalette(std::mt19937& random, Spread spread) {
    std::array<std::uint8_t, 768> table{};
    std::uniform_int_distribution<int> any(0, 63), near(24, 31), step(0, 7);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            int v = any(random);
            // Lattice: components on region boundaries and between them, so that entries
            // tie, the same colour recurs and averages sit on a boundary.
            if (spread == Spread::Lattice) v = std::min(63, step(random) * 8 + (i % 2) * 4);
            // Cluster: most entries crowd one region, too many for its list.
            if (spread == Spread::Cluster && i % 4 != 0) v = near(random);
            table[3 * i + c] = static_cast<std::uint8_t>(v);
        }
    }
    return table;
}

}  // namespace

// Spans in each order against the whole plain search, over palettes full from the start
// (uniform, on a lattice with many ties, crowded into one region), over a palette growing from
// sixteen colours past the size the lists start at to the 255 cap, and over a caller going back
// to a lower last index after the lists were made.
TEST_P(ColourEngineKinds, RegionListsEqualTheFullSearch) {
    std::mt19937 random(9090);
    struct Case {
        const char* name;
        Spread spread;
        int firstLastIndex, cutoff, rows;
    };
    const Case cases[] = {{"uniform, full", Spread::Uniform, 255, 1, 60},
                          {"lattice, full", Spread::Lattice, 255, 1, 60},
                          {"cluster, full", Spread::Cluster, 255, 1, 60},
                          {"uniform, growing", Spread::Uniform, 15, 12, 80},
                          {"lattice, growing", Spread::Lattice, 15, 3, 80}};
    RegionCounts seen;
    for (const ShortcutOrder order :
         {ShortcutOrder::RegionsFirst, ShortcutOrder::Adaptive, ShortcutOrder::AnswersFirst}) {
        for (const Case& c : cases) {
            const auto table = RegionPalette(random, c.spread);
            std::vector<int> columns(320);
            for (int x = 0; x < 320; ++x) columns[x] = x * 637 / 319;
            CachedAndFull engines(table, columns, order);
            int lastIndex = c.firstLastIndex;
            for (int row = 0; row < c.rows && !HasFailure(); ++row) {
                Window window;
                FillWindow(window, random, 16);
                const std::string where = std::string(c.name) + " order " +
                                          std::to_string(static_cast<int>(order)) + " row " +
                                          std::to_string(row);
                lastIndex = engines.Span(GetParam(), lastIndex, c.cutoff, row % 2 == 0 ? 4 : 9,
                                         window, 320, where);
                // Back to a lower last index and forward again, over lists already made.
                if (row == c.rows / 2) {
                    engines.Span(GetParam(), 100, 1000, 9, window, 320, where + " back");
                    lastIndex = engines.Span(GetParam(), 90, 5, 4, window, 320, where + " over");
                }
            }
            const RegionCounts counts = CountRegions(engines.cached);
            seen.used += counts.used;
            seen.tooLong += counts.tooLong;
        }
    }
    // The cases reach both kinds of list where the search has them.
    if (KindHasRegionLists(GetParam())) {
        EXPECT_GT(seen.used, 0);
        EXPECT_GT(seen.tooLong, 0);
    }
}

// 320 pixels whose blocks start at columns first and second in turn: the same block twice
// over, without two neighbours sharing a column (a pixel with its neighbour's column takes its
// answer without a search).
std::vector<int> TwoColumns(int first, int second) {
    std::vector<int> columns(320);
    for (int x = 0; x < 320; ++x) columns[x] = x % 2 == 0 ? first : second;
    return columns;
}

// Entries at the same distance from the average, with nearer-than-the-bound entries between
// them so that they sit 1 to 13 lanes apart in the region's list (8 apart: the two halves the
// lanes are folded from): the latest one wins.
TEST_P(ColourEngineKinds, RegionListTiesGoToTheLaterEntry) {
    for (const int gap : {1, 2, 7, 8, 9, 13}) {
        ModelPalette palette;
        for (Rgb& e : palette.entries) e = {63, 0, 63};
        palette.entries[3] = {8, 20, 30};  // the block: 3 and 4 twice each, average (10, 20, 30)
        palette.entries[4] = {12, 20, 30};
        const int first = 40, last = first + gap;
        palette.entries[first] = {12, 20, 30};
        for (int i = first + 1; i < last; ++i) palette.entries[i] = {10, 20, 33};  // 9 away
        palette.entries[last] = {8, 20, 30};
        CachedAndFull engines(PaletteTable(palette), TwoColumns(0, 2), ShortcutOrder::RegionsFirst);
        Window window;
        for (const int c : {0, 2}) {
            window.At(0, c) = window.At(1, c + 1) = 3;
            window.At(0, c + 1) = window.At(1, c) = 4;
        }
        engines.Span(GetParam(), 255, 1, 4, window, 320, "gap " + std::to_string(gap));
        EXPECT_EQ(engines.cached.FoundIndex(), last) << "gap " << gap;
        EXPECT_EQ(engines.cached.BestDistance(), 4) << "gap " << gap;
        if (KindHasRegionLists(GetParam())) {
            EXPECT_EQ(CountRegions(engines.cached).used, 1) << "gap " << gap;
        }
    }
}

// An entry that comes in after a list was made, at exactly the list's bound from the region: it
// can tie with the best entry at the region's far corner, and then it wins.
TEST_P(ColourEngineKinds, RegionListTakesAnEntryAtExactlyItsBound) {
    ModelPalette palette;
    for (Rgb& e : palette.entries) e = {63, 63, 63};
    palette.entries[1] = {0, 0, 0};    // a corner of the region 0-3: 27 from (3, 3, 3)
    palette.entries[2] = {9, 9, 9};    // with six of entry 1, averages to (3, 3, 3)
    palette.entries[100] = {6, 6, 6};  // 27 from (3, 3, 3) too, and from the region
    CachedAndFull engines(PaletteTable(palette), TwoColumns(0, 3), ShortcutOrder::RegionsFirst);
    Window window;
    for (const int c : {0, 3}) {
        window.Block(c, 3, 1);
        for (int slot = 0; slot < 3; ++slot) window.At(slot, c + 2) = 2;
    }
    engines.Span(GetParam(), 100, 1000, 9, window, 320, "list made");
    EXPECT_EQ(engines.cached.FoundIndex(), 1);
    engines.Span(GetParam(), 101, 1000, 9, window, 320, "entry 100 in");
    EXPECT_EQ(engines.cached.FoundIndex(), 100);
    EXPECT_EQ(engines.cached.BestDistance(), 27);
    if (KindHasRegionLists(GetParam())) {
        EXPECT_EQ(CountRegions(engines.cached).used, 1);
    }
}

// Averages far from every candidate (their pixels are entries past the last index): the
// region's bound is larger than a list's answer can show, so the whole palette is searched and
// the distance comes out in full.
TEST_P(ColourEngineKinds, RegionFarFromEveryCandidateIsSearchedWhole) {
    ModelPalette palette;
    for (Rgb& e : palette.entries) e = {63, 63, 63};
    for (int i = 1; i <= 10; ++i) palette.entries[i] = {40, 40, 40};  // 4800 from (0, 0, 0)
    palette.entries[200] = {0, 0, 0};
    CachedAndFull engines(PaletteTable(palette), TwoColumns(0, 1), ShortcutOrder::RegionsFirst);
    Window window;
    window.Fill(200);
    engines.Span(GetParam(), 100, 20000, 9, window, 320, "far");
    EXPECT_EQ(engines.cached.FoundIndex(), 10);
    EXPECT_EQ(engines.cached.BestDistance(), 4800);
    if (KindHasRegionLists(GetParam())) {
        const RegionCounts counts = CountRegions(engines.cached);
        EXPECT_EQ(counts.used, 0);
        EXPECT_EQ(counts.tooLong, 1);
    }
}
