// Writing reduced pictures in the program's source formats: captures and GIF87a files.
#pragma once
#include <string>

#include "export/capture_files.h"
#include "palettes.h"
#include "true_colour.h"

namespace samples {

// An E or X capture: the raster (640 bytes per row) and the 17-byte palette record of the
// EGA colour values `registers` (border 0). `picture` holds indices into the registers.
void WriteEgaCapture(const std::string& raster, const std::string& paletteFile,
                     const ReducedImage& picture, const EgaRegisters& registers);
// A V capture: the raster and the 64-byte palette file (the 16 palette registers 0 to 15,
// then red, green, blue of each colour).
void WriteVgaCapture(const std::string& raster, const std::string& paletteFile,
                     const ReducedImage& picture);
// A GIF87a file through giflib's encoder: one image filling the logical screen, the colour
// table `picture.palette` (2, 4, 8 or 16 entries) with each 6-bit component v stored as
// v * 4 + v / 16, which gives v back when the program divides by 4.
void WriteGif87a(const std::string& path, const ReducedImage& picture, bool interlaced);
// EGA.PLT: the standard table of the 64 EGA colours as a memory image (segment and offset 0).
void WriteEgaTable(const std::string& path);

}  // namespace samples
