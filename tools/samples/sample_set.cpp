#include "sample_set.h"

#include "dither.h"
#include "formats/ega_palette.h"
#include "sample_files.h"
#include "scenes.h"

namespace samples {

static Sample ReduceToEga(const std::string& file, const std::string& palette,
                          const FloatImage& scene, const EgaRegisters& registers) {
    return {file, palette, DitherFloydSteinberg(scene, EgaColours(registers)), registers, false};
}

static Sample ReduceToChosen(const std::string& file, const std::string& palette,
                             const FloatImage& scene, int colours, bool interlaced) {
    return {file, palette, DitherFloydSteinberg(scene, MedianCutPalette(scene, colours)),
            std::nullopt, interlaced};
}

std::vector<Sample> MakeSamples() {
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
        if (each.registers) {
            WriteEgaCapture(directory + each.file, directory + each.palette, each.picture,
                            *each.registers);
        } else if (!each.palette.empty()) {
            WriteVgaCapture(directory + each.file, directory + each.palette, each.picture);
        } else {
            WriteGif87a(directory + each.file, each.picture, each.interlaced);
        }
        written.push_back(each.file);
        if (!each.palette.empty()) written.push_back(each.palette);
    }
    WriteEgaTable(directory + std::string(formats::EgaTableName));
    written.push_back(std::string(formats::EgaTableName));
    return written;
}

}  // namespace samples
