/*
 * Turns an RGBA picture into the bytes of a source. The output kind decides the raster size: a
 * capture's comes from the format table, a GIF's from the settings. The picture is scaled onto
 * that raster and its colours are reduced, to free colours for GIF and VGA and to EGA colours for
 * EGA and XGA. Each kind is then encoded into one GIF file or into a palette file followed by a
 * raster.
 */
#include "prepared_source.h"

#include <algorithm>
#include <array>

#include "colour_reduction.h"
#include "picture_scaling.h"
#include "source_formats/capture_palette_files.h"
#include "source_formats/gif87a_encoder.h"

namespace prepare {

std::optional<tools::CaptureKind> CaptureKindOf(OutputKind kind) {
    switch (kind) {
        case OutputKind::Ega:
            return tools::CaptureKind::Ega;
        case OutputKind::ExtendedEga:
            return tools::CaptureKind::ExtendedEga;
        case OutputKind::Vga:
            return tools::CaptureKind::Vga;
        case OutputKind::Gif:
            break;
    }
    return std::nullopt;
}

PixelSize RasterSize(const PrepareSettings& settings) {
    // Capture width is fixed; the height comes from each capture kind's format entry.
    if (const auto capture = CaptureKindOf(settings.kind)) {
        return {formats::CaptureWidth, tools::FormatOf(*capture).Height};
    }
    return settings.gifSize;
}

Placement PlacementFor(PixelSize seen, const PrepareSettings& settings) {
    return PlacePicture(seen, RasterSize(settings), settings.fit);
}

namespace {

int DistinctColours(const std::vector<tools::Rgb6>& palette) {
    // Counts colours by sorting a copy and counting unique entries: a palette of red, black, red
    // counts 2.
    std::vector<tools::Rgb6> sorted = palette;
    std::sort(sorted.begin(), sorted.end());
    return static_cast<int>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

// A GIF colour table holds 2, 4, 8 or 16 entries: the spare ones are black.
std::vector<tools::Rgb6> GifTable(std::vector<tools::Rgb6> palette) {
    // Rounds the palette up to a power of two of at least 2: 1 colour becomes 2, 5 become 8, and
    // 16 stay 16.
    std::size_t size = 2;
    while (size < palette.size()) size *= 2;
    palette.resize(size, tools::Rgb6{0, 0, 0});
    return palette;
}

}  // namespace

PreparedSource PrepareSource(const RgbaPicture& picture, const Placement& placement,
                             const PrepareSettings& settings) {
    const PixelSize size = RasterSize(settings);
    const RgbaPicture raster = ScaleOntoRaster(picture, placement, size);
    // True only when the placement leaves part of the raster uncovered, as letterbox does; crop
    // and stretch cover all of it.
    const bool bars = placement.width < size.width || placement.height < size.height;
    const ColourChoice choice{settings.colours, settings.dither, bars};

    PreparedSource prepared;
    prepared.size = size;
    switch (settings.kind) {
        case OutputKind::Gif: {
            const ReducedPicture reduced = ReduceToFreeColours(raster, choice);
            prepared.coloursUsed = DistinctColours(reduced.palette);
            prepared.files.push_back(
                {FileRole::Gif, tools::EncodeGif87a("", size.width, size.height, reduced.indices,
                                                    GifTable(reduced.palette), false)});
            break;
        }
        case OutputKind::Vga: {
            // Not const, so its indices can be moved into the raster file rather than copied.
            ReducedPicture reduced = ReduceToFreeColours(raster, choice);
            prepared.coloursUsed = DistinctColours(reduced.palette);
            prepared.files.push_back(
                {FileRole::Palette, tools::EncodeVgaPaletteFile(reduced.palette)});
            prepared.files.push_back({FileRole::Raster, std::move(reduced.indices)});
            break;
        }
        case OutputKind::Ega:
        case OutputKind::ExtendedEga: {
            EgaReducedPicture reduced = ReduceToEgaColours(raster, choice);
            prepared.coloursUsed = DistinctColours(reduced.picture.palette);
            // copy_n stops at 16 values; with 8 EGA values, registers 8 to 15 stay 0.
            std::array<std::uint8_t, 16> registers{};  // unused registers: black
            std::copy_n(reduced.egaValues.begin(),
                        std::min(reduced.egaValues.size(), registers.size()), registers.begin());
            prepared.files.push_back({FileRole::Palette, tools::EncodeEgaPaletteRecord(registers)});
            prepared.files.push_back({FileRole::Raster, std::move(reduced.picture.indices)});
            break;
        }
    }
    return prepared;
}

}  // namespace prepare
