#include "steps/save_result.h"

#include <span>
#include <string>

#include "engine/colour_engine.h"
#include "formats/memory_image.h"

namespace steps {

void SaveResult(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                const ui::RunParameters& run, ui::PictureBuffers& buffers, ui::RunReport& report,
                const ColourRun& colour) {
    const std::string& name = run.OutputName;
    const std::uint8_t* picture = display.NoVga ? buffers.ImageBuffer.data() : m.Linear();
    formats::SaveMemoryImage(files, name + ".BLD", PictureSegment, PictureOffset,
                             std::span<const std::uint8_t>(picture, host::Machine::LinearSize));
    colour.Engine.StorePaletteTables(
        std::span<std::uint8_t, 768>(buffers.PaletteBuffer.data(), 768));
    formats::SaveMemoryImage(files, name + ".PLT", PaletteSegment, PaletteOffset,
                             buffers.PaletteBuffer);
    report.Written.push_back({name + ".BLD", name + ".PLT", host::Machine::LinearWidth,
                              host::Machine::LinearHeight, run.LastIndex});
}

}  // namespace steps
