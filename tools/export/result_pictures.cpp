/*
 * Loads the program's 256-colour result pictures as palette indices coloured by their .PLT
 * palette, reading and checking the picture before looking for its palette.
 */
#include "result_pictures.h"

#include "file_access.h"
#include "memory_image.h"
#include "result_palette.h"

namespace tools {

Picture LoadBldPicture(const std::string& bld, const std::string& palette) {
    MemoryImage image = ReadMemoryImage(bld, BldWidth * BldHeight, "a 320x200 picture");
    const ColourLookup colours = LoadResultPalette(PaletteBeside(bld, palette));
    IndexedPicture picture{BldWidth, BldHeight, std::move(image.data)};
    // The image may announce more than 64,000 bytes; the resize cuts the extra and never pads,
    // because at least that many were required.
    picture.pixels.resize(BldWidth * BldHeight);
    return colours.Colourise(std::move(picture), bld);
}

Picture LoadRawPicture(const std::string& raw, const std::string& palette,
                       const std::optional<PictureSize>& size) {
    std::vector<std::uint8_t> bytes = ReadWholeFile(raw);
    PictureSize shape;
    if (size) {
        // The length is checked before the palette is looked for, so a wrong length is reported
        // even when no palette exists.
        CheckRawLength(raw, bytes.size(), *size);
        shape = *size;
    } else {
        shape = InferRawSize(raw, bytes.size());
    }
    const ColourLookup colours = LoadResultPalette(PaletteBeside(raw, palette));
    return colours.Colourise(IndexedPicture{shape.width, shape.height, std::move(bytes)}, raw);
}

}  // namespace tools
