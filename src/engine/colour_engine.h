// The colour engine: each output pixel is the average of a 2x2 or 3x3 block of source pixels,
// matched against a palette that grows whenever the nearest colour is at least the cutoff away.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/block_size.h"
#include "engine/region_index.h"

namespace engine {

// The line window: three slots, each holding one source row from its first byte. Slots are
// a little wider than the widest row so a block that reaches past the row reads zeros.
inline constexpr int LineSlotBytes = 2048;
inline constexpr int LineSlotStride = 2064;
inline constexpr int LineWindowBytes = 3 * LineSlotStride;
inline constexpr int ColumnTableSize = 800;

// The answers of earlier searches, by block average: the index and distance found and how
// many candidates there were. The palette only grows during a run, so an answer found among
// the first n entries stays right for them, and a later search needs to look only at the
// entries added since. A hashed table of a fixed size: a collision only forgets an answer.
// Each answer carries the generation of the palette it was found in; loading new tables
// starts a new generation, so nothing needs clearing.
struct NearestCache {
    static constexpr int Bits = 14;
    std::array<std::uint64_t, 1u << Bits> Entries{};
    std::uint16_t Generation = 1;
    int Reach = 0;  // the most candidates an answer of this generation was found among
};

enum class ShortcutOrder { None, AnswersFirst, RegionsFirst, Adaptive };

// A colour of the working palette, or a block's average: components of 0 to 63.
struct Rgb {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

class ColourEngine;

namespace detail {

// The engine's state, which only the engine's own code sees (through StateOf).
struct EngineState {
    std::array<std::uint8_t, 256> Red{}, Green{}, Blue{};
    std::array<std::uint16_t, 256> Squares{};
    std::array<std::int16_t, ColumnTableSize> Columns{};
    int PictureWidth = LineSlotBytes;
    // Per-pixel state: the current block's average and the answer of the last search.
    std::uint8_t AverageRed = 0, AverageGreen = 0, AverageBlue = 0;
    int FoundIndex = 0;
    std::uint16_t BestDistance = 0;
    // How the span loops shorten the search: remembered answers and, in the AVX2 and AVX-512
    // builds, the average's region list. Every order gives the answer of the whole search
    // (None, which the equivalence tests compare the others with).
    ShortcutOrder Shortcuts = ShortcutOrder::Adaptive;
    NearestCache Cache;
    RegionIndex Regions;
};

inline EngineState& StateOf(ColourEngine& engine);
inline const EngineState& StateOf(const ColourEngine& engine);

}  // namespace detail

// The working palette, the column table, the current block and what earlier searches found.
// The remembered answers and the region lists are made from the palette, so its colours change
// only through the methods that forget them (LoadPaletteTables, AddColour): what is remembered
// always belongs to the colours as they are.
class ColourEngine {
  public:
    // Components keep their low six bits, as a colour register does; this also keeps every
    // distance within 16 bits. Earlier answers are forgotten.
    void LoadPaletteTables(std::span<const std::uint8_t, 768> palette);
    void StorePaletteTables(std::span<std::uint8_t, 768> palette) const;
    // Entries outside 0 .. LineSlotBytes-1 are clamped so that every block stays inside its
    // slots. A block's columns at or past pictureWidth (clamped to 1 .. LineSlotBytes) read the
    // row's last pixel, column pictureWidth - 1, so the right edge repeats the picture instead
    // of darkening.
    void LoadColumnTable(std::span<const std::int16_t, ColumnTableSize> table, int pictureWidth);
    // Stores the current average at index. The span loops add their colours themselves; a
    // colour stored here may replace one that earlier answers relied on, so they are forgotten.
    void AddColour(int index);
    // Forgets the remembered answers and the region lists.
    void ForgetNearest();
    // Forgets the remembered answers only; the region lists, which depend on the palette alone,
    // stay.
    void ForgetAnswers();

    Rgb Colour(int index) const;
    std::uint16_t Square(int value) const {
        return state_.Squares[static_cast<std::uint8_t>(value)];
    }
    std::int16_t Column(int x) const { return state_.Columns[static_cast<std::size_t>(x)]; }
    int PictureWidth() const { return state_.PictureWidth; }

    // The current block's average (BlockAverage sets it; a search starts from it) and the
    // answer of the last search: the index found and its squared distance.
    Rgb Average() const { return {state_.AverageRed, state_.AverageGreen, state_.AverageBlue}; }
    void SetAverage(Rgb average);
    int FoundIndex() const { return state_.FoundIndex; }
    std::uint16_t BestDistance() const { return state_.BestDistance; }

    ShortcutOrder Shortcuts() const { return state_.Shortcuts; }
    void SetShortcuts(ShortcutOrder order) { state_.Shortcuts = order; }
    const RegionIndex& Regions() const { return state_.Regions; }

  private:
    friend detail::EngineState& detail::StateOf(ColourEngine& engine);
    friend const detail::EngineState& detail::StateOf(const ColourEngine& engine);
    detail::EngineState state_;
};

namespace detail {
inline EngineState& StateOf(ColourEngine& engine) {
    return engine.state_;
}
inline const EngineState& StateOf(const ColourEngine& engine) {
    return engine.state_;
}
}  // namespace detail

// Averages the block whose left column is c (slots 0-1, or 0-2 for 3x3 blocks).
void BlockAverage(ColourEngine& engine, const std::uint8_t* window, int column, BlockSize block);
// Nearest of entries 0 .. lastIndex-1 to the current average; ties go to the higher index.
// Entry 0 is always examined, so the found index is a real entry even when lastIndex is 0.
void NearestColour(ColourEngine& engine, int lastIndex);

// Hears of every colour the palette gains, as it is added: its index and components (0-63).
// A picture drawn on the visible screen needs each new colour in its register at once.
using ColourAdded =
    std::function<void(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue)>;

// Converts width pixels whose blocks start at columns 0..width-1 of the column table into
// dest[0..width-1]; width is capped at ColumnTableSize. Returns the updated last index.
int ProcessSpan(ColourEngine& engine, int lastIndex, int cutoff, BlockSize block,
                const std::uint8_t* window, std::uint8_t* dest, int width,
                const ColourAdded& added = {});
// One 320-pixel output row into dest + row * 320.
int ProcessLine(ColourEngine& engine, int lastIndex, int cutoff, BlockSize block,
                const std::uint8_t* window, std::uint8_t* dest, int row,
                const ColourAdded& added = {});

// The nearest-colour search exists once per instruction set; all give the same index and
// distance. The plain loop is the reference the vector versions are checked against.
enum class SearchKind { Scalar, Sse2, Avx2, Avx512 };

// The fastest search this CPU runs, chosen once.
SearchKind ActiveSearchKind();
bool SearchKindAvailable(SearchKind kind);
const char* SearchKindName(SearchKind kind);

void NearestColourScalar(ColourEngine& engine, int lastIndex);
// A kind the CPU lacks runs the scalar search.
void NearestColourUsing(SearchKind kind, ColourEngine& engine, int lastIndex);
int ProcessSpanUsing(SearchKind kind, ColourEngine& engine, int lastIndex, int cutoff,
                     BlockSize block, const std::uint8_t* window, std::uint8_t* dest, int width,
                     const ColourAdded& added = {});

}  // namespace engine
