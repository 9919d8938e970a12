#include "engine/region_index.h"

#include <algorithm>

#include "engine/colour_engine.h"

namespace engine {

namespace {

constexpr int Side = 1 << RegionIndex::Shift;
constexpr int RegionsPerAxis = 64 / Side;

// Per axis, the squared distance from a component to the nearest and to the farthest
// component of a region's range low .. low + Side - 1. Plain arithmetic, so that the loops
// over the palette run in vectors.
inline int NearAxis(int v, int low) {
    const int d = std::max(low - v, v - (low + Side - 1));
    return d > 0 ? d * d : 0;
}
inline int FarAxis(int v, int low) {
    const int d = std::max(v - low, low + Side - 1 - v);
    return d * d;
}

// A palette grown this far past a list too long for the lanes is worth sorting again: the
// bound only shrinks as entries come.
constexpr int RegrowEntries = 16;

// The lowest component of a region on each axis.
struct RegionView {
    int red, green, blue;
    explicit RegionView(int number)
        : red(number / (RegionsPerAxis * RegionsPerAxis) * Side),
          green(number / RegionsPerAxis % RegionsPerAxis * Side),
          blue(number % RegionsPerAxis * Side) {}
    int Nearest(const detail::EngineState& e, int i) const {
        return NearAxis(e.Red[i], red) + NearAxis(e.Green[i], green) + NearAxis(e.Blue[i], blue);
    }
    int Farthest(const detail::EngineState& e, int i) const {
        return FarAxis(e.Red[i], red) + FarAxis(e.Green[i], green) + FarAxis(e.Blue[i], blue);
    }
};

// A region's record and its list, taken together.
struct RegionAndList {
    RegionIndex::Region& region;
    RegionIndex::List& list;
};

// False when the list is full.
bool Append(const detail::EngineState& e, RegionAndList r, int i) {
    if (r.region.Count == RegionIndex::Lanes) return false;
    const int lane = r.region.Count++;
    r.list.RedGreen[lane] = SearchLaneOf(e.Red[i], e.Green[i], e.Blue[i]).RedGreen;
    r.list.Blue[lane] = e.Blue[i];
    r.list.Entry[lane] = static_cast<std::uint8_t>(i);
    return true;
}

void Build(const detail::EngineState& e, RegionAndList r, const RegionView& view, int candidates) {
    int bound = 0xFFFF;
    for (int i = 0; i < candidates; ++i) bound = std::min(bound, view.Farthest(e, i));
    std::array<std::uint16_t, 256> near;
    for (int i = 0; i < candidates; ++i) near[i] = static_cast<std::uint16_t>(view.Nearest(e, i));
    r.region.Count = 0;
    r.region.Unusable = bound > RegionIndex::LargestBound;
    r.list.RedGreen.fill(RegionIndex::UnusedRedGreen);
    r.list.Blue.fill(RegionIndex::UnusedBlue);
    for (int i = 0; i < candidates && !r.region.Unusable; ++i) {
        if (near[i] <= bound) r.region.Unusable = !Append(e, r, i);
    }
    r.region.Bound = static_cast<std::uint16_t>(bound);
    r.region.BuiltFor = static_cast<std::uint16_t>(candidates);
}

// The entries from Covered on, each later than every entry in the list. Those kept by an
// earlier, larger bound stay: a list may hold more than it must, never less.
void Extend(const detail::EngineState& e, RegionAndList r, const RegionView& view, int candidates) {
    for (int i = r.region.Covered; i < candidates; ++i) {
        r.region.Bound =
            static_cast<std::uint16_t>(std::min<int>(r.region.Bound, view.Farthest(e, i)));
        if (view.Nearest(e, i) <= r.region.Bound && !Append(e, r, i)) {
            Build(e, r, view, candidates);
            return;
        }
    }
}

}  // namespace

namespace detail {

void PrepareRegion(EngineState& engine, int number, int candidates) {
    RegionIndex& index = engine.Regions;
    RegionIndex::Region& region = index.Regions[number];
    const RegionAndList r{region, index.Lists[number]};
    if (region.Generation != index.Generation) {
        // Wait until the region is asked often: a list costs about as much to make as dozens
        // of whole-palette searches.
        region.Generation = index.Generation;
        region.Asked = 0;
        region.Unusable = true;
        region.Covered = 0;
        region.Ready = 0;
    }
    if (region.Asked < RegionIndex::AskedBeforeMaking) {
        if (++region.Asked < RegionIndex::AskedBeforeMaking) return;
        Build(engine, r, RegionView(number), candidates);
    } else if (region.Covered > candidates) {
        Build(engine, r, RegionView(number), candidates);
    } else if (!region.Unusable) {
        Extend(engine, r, RegionView(number), candidates);
    } else if (candidates >= region.BuiltFor + RegrowEntries) {
        Build(engine, r, RegionView(number), candidates);
    }
    region.Covered = static_cast<std::uint16_t>(candidates);
    region.Ready = region.Unusable ? 0 : RegionIndex::ReadyStamp(index.Generation, candidates);
    index.Reach = std::max(index.Reach, candidates);
}

}  // namespace detail

void ForgetRegions(RegionIndex& index) {
    index.Reach = 0;
    if (++index.Generation == 0) {
        // Lists of the generation that comes round again must not be taken for new ones.
        for (RegionIndex::Region& region : index.Regions) region.Generation = region.Ready = 0;
        index.Generation = 1;
    }
}

}  // namespace engine
