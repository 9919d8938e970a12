#include "steps/save_result.h"

#include <span>
#include <string>

#include "engine/colour_engine.h"
#include "formats/memory_image.h"

namespace steps {

void SaveResult(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                const ui::RunParameters& run, ui::PictureBuffers& buffers, ui::RunReport& report,
                const ColourRun& colour) {
    const std::string picture = run.OutputName + ".BLD";
    const std::string palette = run.OutputName + ".PLT";
    const std::uint8_t* shown = display.NoVga ? buffers.ImageBuffer.data() : m.Linear();
    colour.Engine.StorePaletteTables(
        std::span<std::uint8_t, 768>(buffers.PaletteBuffer.data(), 768));
    // Both are written whole under hidden names before either is named, picture first; a
    // failure or a kill on the way leaves no file under either name (CloseAll removes what was
    // not named), and neither ever takes the place of a file already there.
    const int pictureHandle = files.CreateStaged(picture, host::Placement::NewOnly);
    formats::WriteMemoryImage(files, pictureHandle, PictureSegment, PictureOffset,
                              std::span<const std::uint8_t>(shown, host::Machine::LinearSize));
    const int paletteHandle = files.CreateStaged(palette, host::Placement::NewOnly);
    formats::WriteMemoryImage(files, paletteHandle, PaletteSegment, PaletteOffset,
                              buffers.PaletteBuffer);
    files.PutInPlace(pictureHandle);
    try {
        files.PutInPlace(paletteHandle);
    } catch (const host::FileError&) {
        // A picture without its palette would block the name and show nothing.
        try {
            files.Delete(picture);
        } catch (const host::FileError&) {
        }
        throw;
    }
    report.Written.push_back(
        {picture, palette, host::Machine::LinearWidth, host::Machine::LinearHeight, run.LastIndex});
}

}  // namespace steps
