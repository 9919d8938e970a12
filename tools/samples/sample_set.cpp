/*
 * Builds the five sample pictures from the scenes and writes them. MakeSamples gives each one
 * either EGA registers or a median-cut palette and dithers its scene onto those colours.
 * WriteSamples chooses the writer from what each Sample holds: registers mean an E or X capture, a
 * palette name without registers a V capture, and neither a GIF. EGA.PLT follows them, and
 * WritePhoto writes the landscape as a PNG on its own path.
 */
#include "sample_set.h"

#include <algorithm>
#include <cmath>

#include "dither.h"
#include "export/tool_error.h"
#include "formats/ega_palette.h"
#include "formats/png_writer.h"
#include "sample_files.h"
#include "scenes.h"

namespace samples {

static Sample ReduceToEga(const std::string& file, const std::string& palette,
                          const FloatImage& scene, const EgaRegisters& registers) {
    // The dither palette is the registers' colours in register order, so each index is a register
    // number.
    return {file, palette, DitherFloydSteinberg(scene, EgaColours(registers)), registers, false};
}

static Sample ReduceToChosen(const std::string& file, const std::string& palette,
                             const FloatImage& scene, int colours, bool interlaced) {
    // The palette is chosen by median cut from the same scene it is then dithered onto. There are
    // no registers, which marks the sample as a V capture or GIF.
    return {file, palette, DitherFloydSteinberg(scene, MedianCutPalette(scene, colours)),
            std::nullopt, interlaced};
}

std::vector<Sample> MakeSamples() {
    // Drawn once and used by both the X and V captures, so they show the same scene.
    const FloatImage landscape = DrawLandscape(640, 480);
    std::vector<Sample> all;
    all.push_back(
        ReduceToEga("EGA350SC.001", "EGAPAL16.001", DrawSpheres(640, 350), DefaultEgaRegisters()));
    all.push_back(
        ReduceToEga("XGA480SC.001", "XGAPAL16.001", landscape, EgaRegistersByUse(landscape)));
    all.push_back(ReduceToChosen("VGA480SC.001", "VGAPAL16.001", landscape, 16, false));
    all.push_back(ReduceToChosen("SPHERES.GIF", "", DrawSpheres(640, 480), 16, false));
    all.push_back(ReduceToChosen("LANDSC4.GIF", "", DrawLandscape(320, 200), 4, true));
    return all;
}

std::vector<std::string> WriteSamples(const std::string& directory) {
    std::vector<std::string> written;
    for (const Sample& each : MakeSamples()) {
        // Order matters: E and X samples also have palette names, so registers are tested before
        // the palette name.
        if (each.registers) {
            WriteEgaCapture(directory + each.file, directory + each.palette, each.picture,
                            *each.registers);
        } else if (!each.palette.empty()) {
            WriteVgaCapture(directory + each.file, directory + each.palette, each.picture);
        } else {
            WriteGif87a(directory + each.file, each.picture, each.interlaced);
        }
        // Names are returned without the directory, and the caller adds it when printing.
        written.push_back(each.file);
        if (!each.palette.empty()) written.push_back(each.palette);
    }
    WriteEgaTable(directory + std::string(formats::EgaTableName));
    written.push_back(std::string(formats::EgaTableName));
    return written;
}

void WritePhoto(const std::string& path) {
    const FloatImage scene = DrawLandscapePhoto(PhotoWidth, PhotoHeight);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(scene.pixels.size() * 3);
    // The scenes' values are what the screen shows, so they are stored as they are.
    for (const Colour& pixel : scene.pixels) {
        for (const float v : pixel) {
            // Example: 0.5 becomes 127.5 and rounds to 128.
            rgb.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
        }
    }
    std::string error;
    if (!formats::WritePng(path, rgb.data(), PhotoWidth, PhotoHeight, error)) {
        // WritePng reports its failure through the error string, which becomes the ToolError text.
        throw tools::ToolError("", error);
    }
}

}  // namespace samples
