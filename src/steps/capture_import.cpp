#include "steps/capture_import.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "formats/memory_image.h"
#include "steps/generation_pass.h"
#include "ui/display_primitives.h"

namespace steps {

namespace {

constexpr int EgaRecordBytes = 17;   // 16 palette registers and the border
constexpr int VgaPaletteBytes = 64;  // 16 bytes we skip, then 16 red, green, blue triples
constexpr int VgaColourStart = 16;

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
    formats::LoadMemoryImage(files, "EGA.PLT", buffers.PaletteBuffer);
    const auto record = ReadPaletteRecord<EgaRecordBytes>(files, source);
    for (int i = 0; i < 16; ++i) {
        const int v = record[i] & 63;  // bits 6 and 7 are not part of an EGA colour value
        source.Palette[i].Red = table[3 * v];
        source.Palette[i].Green = table[3 * v + 1];
        source.Palette[i].Blue = table[3 * v + 2];
    }
}

void LoadVgaPalette(host::DosFiles& files, ui::Source& source) {
    const auto bytes = ReadPaletteRecord<VgaPaletteBytes>(files, source);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* rgb = bytes.data() + VgaColourStart + 3 * i;
        source.Palette[i].Red = rgb[0];
        source.Palette[i].Green = rgb[1];
        source.Palette[i].Blue = rgb[2];
    }
}

void LoadWorkImagePalette(ui::Source& source, const ui::PictureBuffers& buffers) {
    const auto& table = buffers.PaletteBuffer;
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

void PreviewSource(host::Machine& m, host::DosFiles& files, const ui::Source& source,
                   ui::PictureBuffers& buffers) {
    const int handle = files.OpenWithDosCode(source.Path, host::OpenMode::Read).Handle;
    // Nothing to draw from a file that would not open; the run itself reports it.
    if (handle == 0) return;
    const int rowLength = std::clamp(source.RowLength, 0, ui::WorkBufferBytes);
    const int rows = std::min(host::Machine::PlanarHeight, source.RowCount);
    const int columns = std::min(host::Machine::PlanarWidth, rowLength);
    std::uint8_t* line = buffers.LineBuffer.data();
    for (int row = 0; row < rows; ++row) {
        files.Read(handle, line, static_cast<std::size_t>(rowLength));
        ui::PlotPlanarRow(m, columns, line, row);
        const auto key = m.PollKey();
        if (key && key->Is(static_cast<char>(host::keys::Esc))) break;
    }
    files.Close(handle);
}

}  // namespace steps
