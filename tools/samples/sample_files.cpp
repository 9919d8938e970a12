/*
 * Writes reduced pictures as the program's source files: capture rasters with their EGA or VGA
 * palette files, GIF87a files, and the EGA colour table. Every file goes through WriteWholeFile,
 * and the byte encodings come from the tools and formats encoders. The capture writers check the
 * picture's shape before writing, so a wrong-sized picture writes nothing.
 */
#include "sample_files.h"

#include <algorithm>

#include "export/file_access.h"
#include "export/tool_error.h"
#include "formats/captures.h"
#include "formats/ega_palette.h"
#include "formats/memory_image.h"
#include "source_formats/capture_palette_files.h"
#include "source_formats/gif87a_encoder.h"

namespace samples {

// The width must equal CaptureWidth and the height must match one of the CaptureKinds heights. The
// error names the raster path.
static void CheckCaptureShape(const std::string& raster, const ReducedImage& picture) {
    const bool captureHeight = std::any_of(
        formats::CaptureKinds.begin(), formats::CaptureKinds.end(),
        [&](const formats::CaptureKind& kind) { return kind.Height == picture.height; });
    if (picture.width != formats::CaptureWidth || !captureHeight) {
        throw tools::ToolError(raster, "a capture is 640x350 or 640x480");
    }
}

void WriteEgaCapture(const std::string& raster, const std::string& paletteFile,
                     const ReducedImage& picture, const EgaRegisters& registers) {
    CheckCaptureShape(raster, picture);
    // The raster is the index bytes as they are, one byte per pixel, row after row.
    tools::WriteWholeFile(raster, picture.indices);
    tools::WriteWholeFile(paletteFile, tools::EncodeEgaPaletteRecord(registers));
}

void WriteVgaCapture(const std::string& raster, const std::string& paletteFile,
                     const ReducedImage& picture) {
    CheckCaptureShape(raster, picture);
    // The palette file is encoded from the picture's own palette, the colours the indices point
    // to.
    tools::WriteWholeFile(raster, picture.indices);
    tools::WriteWholeFile(paletteFile, tools::EncodeVgaPaletteFile(picture.palette));
}

void WriteGif87a(const std::string& path, const ReducedImage& picture, bool interlaced) {
    // The path is also passed to the encoder, alongside the picture's size, indices, palette and
    // interlace flag.
    tools::WriteWholeFile(path, tools::EncodeGif87a(path, picture.width, picture.height,
                                                    picture.indices, picture.palette, interlaced));
}

void WriteEgaTable(const std::string& path) {
    const auto table = formats::StandardEgaTable();
    tools::WriteWholeFile(path, formats::EncodeMemoryImage(0, 0, table));
}

}  // namespace samples
