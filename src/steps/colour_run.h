// The colour engine and its column table: the state of a conversion, owned by the run of the
// program. The 320x200 passes fill them, and the secondary renderings go on from the palette
// the passes left (also after an aborted rendering).
#pragma once
#include <array>
#include <cstdint>

#include "engine/colour_engine.h"
#include "formats/renderings.h"

namespace steps {

// One entry per output column of the widest picture: a wider rendering needs a larger table.
static_assert(formats::WidestRendering() <= engine::ColumnTableSize,
              "a rendering is wider than the engine's column table (engine::ColumnTableSize)");

struct ColourRun {
    std::array<std::int16_t, engine::ColumnTableSize> ColumnTable{};
    engine::ColourEngine Engine;
};

}  // namespace steps
