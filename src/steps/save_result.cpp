#include "steps/save_result.h"

#include <span>
#include <string>

#include "engine/colour_engine.h"
#include "formats/memory_image.h"

namespace steps {

void SaveResult(ui::Session& session, const ColourRun& colour) {
    const std::string& name = session.state.OutputName;
    const std::uint8_t* picture =
        session.state.NoVga ? session.ImageBuffer.data() : session.machine.Linear();
    formats::SaveMemoryImage(session.files, name + ".BLD", PictureSegment, PictureOffset,
                             std::span<const std::uint8_t>(picture, host::Machine::LinearSize));
    StorePaletteTables(colour.Engine,
                       std::span<std::uint8_t, 768>(session.PaletteBuffer.data(), 768));
    formats::SaveMemoryImage(session.files, name + ".PLT", PaletteSegment, PaletteOffset,
                             session.PaletteBuffer);
    session.report.written.push_back({name + ".BLD", name + ".PLT", host::Machine::LinearWidth,
                                      host::Machine::LinearHeight, session.run.LastIndex});
}

}  // namespace steps
