// The larger renderings of the secondary menu, written to MVGASCRN.RAW: the key that chooses
// one, the family its menu line names, and its size. The menu, the choice of a key, the export
// tool's raw sizes and the tests all read this table, so a new rendering is a row here.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace formats {

struct Rendering {
    char Key;                // the menu key, upper case
    std::string_view Label;  // "MVGA" or "SVGA"
    int Width;
    int Height;
    constexpr std::uint64_t Bytes() const { return std::uint64_t{1} * Width * Height; }
};

inline constexpr auto Renderings = std::to_array<Rendering>({
    {'A', "MVGA", 320, 400},
    {'B', "MVGA", 360, 480},
    {'C', "SVGA", 640, 350},
    {'D', "SVGA", 640, 400},
    {'E', "SVGA", 640, 480},
    {'F', "SVGA", 800, 600},
});

// Keys tell the renderings apart, and the menu reads them in upper case.
constexpr bool KeysAreDistinctCapitals() {
    for (std::size_t i = 0; i < Renderings.size(); ++i) {
        if (Renderings[i].Key < 'A' || Renderings[i].Key > 'Z') return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (Renderings[j].Key == Renderings[i].Key) return false;
        }
    }
    return true;
}
static_assert(KeysAreDistinctCapitals());

// The width of the widest rendering: the columns a table of output columns must hold.
constexpr int WidestRendering() {
    int widest = 0;
    for (const Rendering& rendering : Renderings) widest = std::max(widest, rendering.Width);
    return widest;
}

// The rendering a key chooses (either case); null for any other key.
constexpr const Rendering* RenderingFor(char key) {
    const char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
    for (const Rendering& rendering : Renderings) {
        if (rendering.Key == upper) return &rendering;
    }
    return nullptr;
}

}  // namespace formats
