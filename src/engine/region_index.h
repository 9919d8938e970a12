// The palette sorted by region of colour space, so that a search looks at a short list instead
// of every entry. Averages fall into 4x4x4 regions; a region's list holds every entry that can
// be nearest to some average inside it: those whose nearest point of the region is no farther
// than the bound, the smallest over all entries of the distance to the region's farthest
// corner. Any average then has a colour at most that far, so an entry outside the list is
// strictly farther than the answer and can be neither the answer nor tied with it. Lists keep
// palette order, so the later of two equal entries still wins.
#pragma once
#include <array>
#include <cstdint>

namespace engine {

namespace detail {
struct EngineState;
}

struct RegionIndex {
    static constexpr int Shift = 2;  // a region is 4 components on a side
    static constexpr int RegionCount = 4096;
    // Below this many entries the whole palette is searched: about as fast, and nothing to
    // keep up to date while it grows.
    static constexpr int FewestEntries = 64;
    static constexpr int AskedBeforeMaking = 32;
    static constexpr int Lanes = 16;  // the longest list; a longer one sends the search back
                                      // to the whole palette
    // The vector search packs a distance and a lane into 16 bits: distances from
    // LargestBound + 1 on are all one value, which a list's answer never reaches as long as
    // its bound is at most LargestBound. A list with a larger bound is not used. (The bound
    // stays below it whenever the averages are made of the palette's own entries.)
    static constexpr int LargestBound = 4094;
    // What a lane past the list holds: components of 192, which as signed bytes lie at least
    // 64 from any component of 0-63, so at least 3 * 64 * 64 = 12288 from any average.
    static constexpr std::uint16_t UnusedRedGreen = 0xC0C0;
    static constexpr std::uint8_t UnusedBlue = 0xC0;
    // One list, in the layout of the vector search (see colour_engine_simd.cpp); lanes past
    // the list's Count hold Unused.
    struct alignas(64) List {
        std::array<std::uint16_t, Lanes> RedGreen;  // red in the low byte, green in the high
        std::array<std::uint8_t, Lanes> Blue;
        std::array<std::uint8_t, Lanes> Entry;  // the palette index of each lane
    };
    // What is known of a region's list.
    struct Region {
        std::uint16_t Generation;  // the index's generation it was made in
        std::uint16_t Bound;
        std::uint16_t Covered;   // the palette entries 0 .. Covered-1 were looked at
        std::uint16_t BuiltFor;  // the entries when it was last made from the whole palette
        std::uint16_t Asked;     // searches that landed here in this generation, up to
                                 // AskedBeforeMaking
        std::uint8_t Count;
        // The list cannot serve a search: not made yet (in this generation), longer than the
        // lanes, or its bound too large.
        bool Unusable;
        // ReadyStamp(Generation, Covered) while the list can be used, else 0: one comparison
        // tells a search it may use the list as it stands.
        std::uint32_t Ready;
    };
    std::array<Region, RegionCount> Regions{};
    // Written by a region's first Build before a search reads them, so left uninitialised.
    std::array<List, RegionCount> Lists;
    static std::uint32_t ReadyStamp(std::uint16_t generation, int candidates) {
        return static_cast<std::uint32_t>(generation) << 16 |
               static_cast<std::uint32_t>(candidates);
    }
    // Loading a palette or changing an entry below Reach starts a new generation; a region
    // of an older one is made again when a search lands in it.
    std::uint16_t Generation = 1;
    int Reach = 0;         // the most entries any region of this generation looked at
    bool GoFirst = false;  // the adaptive order's choice for the next span
};

// One palette entry as a lane of the vector search: the two multiply-add operands and the
// entry's own square.
struct SearchLane {
    std::uint16_t RedGreen, BlueOnly;
    std::int16_t Power;
};
inline SearchLane SearchLaneOf(int red, int green, int blue) {
    return {static_cast<std::uint16_t>(red | green << 8), static_cast<std::uint16_t>(blue),
            static_cast<std::int16_t>(red * red + green * green + blue * blue)};
}

// The region an average falls in.
inline int RegionOf(int red, int green, int blue) {
    constexpr int s = RegionIndex::Shift, side = 64 >> RegionIndex::Shift;
    return ((red >> s) * side + (green >> s)) * side + (blue >> s);
}

namespace detail {
// Makes or extends a region's list for entries 0 .. candidates-1 (see RegionList).
void PrepareRegion(EngineState& engine, int number, int candidates);
}  // namespace detail

// Forgets every list: needed after a palette entry a list may hold has changed.
void ForgetRegions(RegionIndex& index);

}  // namespace engine
