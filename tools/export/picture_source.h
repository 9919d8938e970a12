// Every kind of picture the exporter reads, how it is recognised by name, and loading it.
#pragma once
#include <optional>
#include <string>

#include "capture_files.h"
#include "pictures.h"
#include "raw_sizes.h"

namespace tools {

enum class SourceKind { Bld, Raw, Capture, Temp, Gif };

struct PictureSource {
    SourceKind kind = SourceKind::Bld;
    std::string picture;                     // the raster file, or for work files their directory
    std::string palette;                     // empty: the palette file beside the picture
    std::optional<PictureSize> size;         // raw pictures: empty to tell it from the length
    std::optional<CaptureKind> captureKind;  // captures: empty to tell it from the name
    std::string egaPlt;                      // captures E and X: empty to look for EGA.PLT
    std::string tempRaw;                     // work files: empty to look for TEMP.RAW
};

// What a file name stands for: *.BLD, TEMP.RAW (work files beside it), other *.RAW,
// *.GIF, EGA350SC.*, XGA480SC.*, VGA480SC.*, or a directory of work files.
std::optional<PictureSource> SourceFromName(const std::string& path);

Picture LoadPicture(const PictureSource& source);

}  // namespace tools
