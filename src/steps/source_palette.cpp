/*
 * Fills the source's 16 palette entries with red, green and blue from wherever its format keeps
 * them, then hands over to the generation run. EGA and VGA captures read their own palette file.
 * An EGA capture's bytes also index the colour table that is loaded into PaletteBuffer. A work
 * image's colours are taken from PaletteBuffer as it already stands.
 */
#include "steps/source_palette.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "formats/captures.h"
#include "formats/ega_palette.h"
#include "formats/memory_image.h"
#include "steps/generation_pass.h"

namespace steps {

namespace {

// Reads the first bytes of a small palette file; a file cut short reads as zeros past its end,
// so a damaged palette gives black entries rather than stale ones.
template <std::size_t N>
std::array<std::uint8_t, N> ReadPaletteRecord(host::DosFiles& files, const ui::Source& source) {
    std::array<std::uint8_t, N> record{};
    const int handle = files.OpenReadOrRaiseByErrno(source.PaletteFile);
    files.Read(handle, record.data(), record.size());
    files.Close(handle);
    return record;
}

void LoadEgaPalette(host::DosFiles& files, ui::Source& source, ui::PictureBuffers& buffers) {
    const auto& table = buffers.PaletteBuffer;
    // The table replaces whatever PaletteBuffer held; `table` refers to that same buffer, so the
    // reads below see the loaded table.
    formats::LoadMemoryImage(files, formats::EgaTableName, buffers.PaletteBuffer);
    const auto record = ReadPaletteRecord<formats::EgaPaletteRecordBytes>(files, source);
    for (int i = 0; i < 16; ++i) {
        // The masked byte picks a table entry three bytes wide: a value of 5 reads table bytes 15,
        // 16 and 17.
        const int v = record[i] & formats::EgaColourValueBits;
        source.Palette[i].Red = table[3 * v];
        source.Palette[i].Green = table[3 * v + 1];
        source.Palette[i].Blue = table[3 * v + 2];
    }
}

void LoadVgaPalette(host::DosFiles& files, ui::Source& source) {
    const auto bytes = ReadPaletteRecord<formats::VgaPaletteBytes>(files, source);
    for (int i = 0; i < 16; ++i) {
        // Colour i starts 3 * i bytes past VgaColourStart, so colour 2 begins at VgaColourStart +
        // 6.
        const std::uint8_t* rgb = bytes.data() + formats::VgaColourStart + 3 * i;
        source.Palette[i].Red = rgb[0];
        source.Palette[i].Green = rgb[1];
        source.Palette[i].Blue = rgb[2];
    }
}

void LoadWorkImagePalette(ui::Source& source, const ui::PictureBuffers& buffers) {
    const auto& table = buffers.PaletteBuffer;
    // At most 16 entries are copied, and none when Colours is zero or negative; entries past
    // Colours keep what they held before.
    const int colours = std::clamp(source.Colours, 0, 16);
    for (int i = 0; i < colours; ++i) {
        source.Palette[i].Red = table[3 * i];
        source.Palette[i].Green = table[3 * i + 1];
        source.Palette[i].Blue = table[3 * i + 2];
    }
}

}  // namespace

steps::Step LoadSourcePalette(host::DosFiles& files, ui::Source& source,
                              ui::PictureBuffers& buffers) {
    // A stored row narrower than the picture leaves columns that must read as colour 0.
    if (source.ImageWidth != source.RowLength) steps::ClearLineWindow(buffers);
    switch (source.Format) {
        case ui::SourceFormat::EgaCapture:
            LoadEgaPalette(files, source, buffers);
            break;
        case ui::SourceFormat::VgaCapture:
            LoadVgaPalette(files, source);
            break;
        case ui::SourceFormat::WorkImage:
            LoadWorkImagePalette(source, buffers);
            break;
    }
    return steps::Step::GenerationRun;
}

}  // namespace steps
