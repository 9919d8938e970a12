/*
 * Carries out a parsed ExportRequest. Every picture is first loaded and arranged (shaped with
 * --aspect, put beside its source with --side-by-side). After that, each PNG is written in request
 * order, and finally the palette file of the first picture. Because all inputs are read before
 * anything is written, a damaged input fails before any output file appears.
 */
#include "export_files.h"

#include <cerrno>
#include <cstring>

#include "file_access.h"
#include "formats/atomic_file.h"
#include "formats/png_writer.h"
#include "palette_files.h"
#include "screen_shape.h"
#include "tool_error.h"

namespace tools {

namespace {

// The picture as it goes into its PNG: on the 4:3 screen with --aspect, beside its source with
// --side-by-side (in true colour then: two palettes do not make one).
Picture Arranged(const ExportRequest& request, const PictureSource& source) {
    Picture picture = LoadPicture(source);
    if (request.aspect) picture = ToScreenShape(picture);
    if (!request.source) return picture;
    Picture left = LoadPicture(*request.source);
    if (request.aspect) left = ToScreenShape(left);
    // Each side has its own palette, so both are turned into true colour. The result has no
    // paletted part and is written as RGB even without --rgb.
    return Picture{std::nullopt, PlaceSideBySide(TrueColourOf(left), TrueColourOf(picture))};
}

void WritePicture(const std::string& output, const Picture& picture, bool trueColour) {
    std::string problem;
    bool written = false;
    // The picture is written as an indexed PNG only when it has one palette and --rgb is not set.
    if (picture.paletted && !trueColour) {
        const PalettedPicture& paletted = *picture.paletted;
        written =
            formats::WriteIndexedPng(output, paletted.indices.pixels.data(), paletted.indices.width,
                                     paletted.indices.height, paletted.colours, problem);
    } else {
        const RgbImage image = TrueColourOf(picture);
        written = formats::WritePng(output, image.rgb.data(), image.width, image.height, problem);
    }
    if (!written) throw ToolError("", problem);
}

void WritePalette(const std::string& path, const PictureSource& source, const Picture& picture) {
    // A picture with no single palette (for example, a GIF image placed on a larger screen) cannot
    // give a palette file.
    if (!picture.paletted) {
        throw ToolError(source.picture,
                        "has no one palette to write (a GIF image that does not fill its screen)");
    }
    const std::vector<std::uint8_t> bytes =
        EncodePalette(*PaletteFormatOf(path), picture.paletted->colours, StemOf(source.picture));
    std::string problem;
    const bool written = formats::WriteFileWhole(
        path,
        [&](std::FILE* file, std::string& reason) {
            // A short write is a failure, and its reason comes from errno.
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
            reason = std::strerror(errno);
            return false;
        },
        problem);
    if (!written) throw ToolError("", problem);
}

}  // namespace

void Export(const ExportRequest& request) {
    std::vector<Picture> pictures;
    for (const PictureSource& source : request.pictures) {
        // All pictures are loaded before any file is written.
        pictures.push_back(Arranged(request, source));
    }
    // `outputs` is empty when only the palette is asked for. Otherwise entry i belongs to picture
    // i.
    for (std::size_t i = 0; i < request.outputs.size(); ++i) {
        WritePicture(request.outputs[i], pictures[i], request.trueColour);
    }
    if (!request.paletteOut.empty()) {
        // The palette is written only for the first picture. The parser accepts --palette-out only
        // when there is one picture.
        WritePalette(request.paletteOut, request.pictures.front(), pictures.front());
    }
}

}  // namespace tools
