// The core of huewarp-prepare: an RGBA picture (however it was decoded) into the bytes of a
// source HUEWARP reads. No files are touched here; naming and writing them is the caller's.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "export/capture_files.h"
#include "formats/picture_limits.h"
#include "rgba_picture.h"
#include "screen_fit.h"

namespace prepare {

enum class OutputKind { Gif, Ega, ExtendedEga, Vga };

// The program's limits on a GIF screen.
inline constexpr int MaxGifWidth = formats::MaxPictureWidth;
inline constexpr int MaxGifHeight = formats::MaxPictureHeight;

struct PrepareSettings {
    OutputKind kind = OutputKind::Gif;
    PixelSize gifSize{640, 480};  // the GIF's screen; captures have their own
    Fit fit = Fit::Letterbox;
    int colours = 16;     // 2 to 16
    float dither = 1.0f;  // 0 to 1
};

// The capture kind of an output kind; nothing for a GIF.
std::optional<tools::CaptureKind> CaptureKindOf(OutputKind kind);
PixelSize RasterSize(const PrepareSettings& settings);
// Where a picture seen at `seen` goes on the raster.
Placement PlacementFor(PixelSize seen, const PrepareSettings& settings);

enum class FileRole { Gif, Raster, Palette };

struct PreparedFile {
    FileRole role;
    std::vector<std::uint8_t> bytes;
};

struct PreparedSource {
    PixelSize size;                   // of the raster or GIF screen
    int coloursUsed = 0;              // distinct colours of the palette
    std::vector<PreparedFile> files;  // a capture's palette file comes before its raster
};

// `picture` is the whole picture (at any size: the placement's fractions apply to it).
PreparedSource PrepareSource(const RgbaPicture& picture, const Placement& placement,
                             const PrepareSettings& settings);

}  // namespace prepare
