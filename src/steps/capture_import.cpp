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
std::array<std::uint8_t, N> ReadPaletteRecord(ui::Session& session) {
    std::array<std::uint8_t, N> record{};
    host::DosFiles& files = session.files;
    const int handle = files.OpenRead(session.state.PaletteFile);
    files.Read(handle, record.data(), record.size());
    files.Close(handle);
    return record;
}

void LoadEgaPalette(ui::Session& session) {
    formats::LoadMemoryImage(session.files, "EGA.PLT", session.PaletteBuffer);
    const auto record = ReadPaletteRecord<EgaRecordBytes>(session);
    for (int i = 0; i < 16; ++i) {
        const int v = record[i] & 63;  // bits 6 and 7 are not part of an EGA colour value
        session.SourcePalette[i].Red = session.PaletteBuffer[3 * v];
        session.SourcePalette[i].Green = session.PaletteBuffer[3 * v + 1];
        session.SourcePalette[i].Blue = session.PaletteBuffer[3 * v + 2];
    }
}

void LoadVgaPalette(ui::Session& session) {
    const auto bytes = ReadPaletteRecord<VgaPaletteBytes>(session);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* rgb = bytes.data() + VgaColourStart + 3 * i;
        session.SourcePalette[i].Red = rgb[0];
        session.SourcePalette[i].Green = rgb[1];
        session.SourcePalette[i].Blue = rgb[2];
    }
}

void LoadWorkImagePalette(ui::Session& session) {
    const int colours = std::clamp(session.state.SourceColours, 0, 16);
    for (int i = 0; i < colours; ++i) {
        session.SourcePalette[i].Red = session.PaletteBuffer[3 * i];
        session.SourcePalette[i].Green = session.PaletteBuffer[3 * i + 1];
        session.SourcePalette[i].Blue = session.PaletteBuffer[3 * i + 2];
    }
}

}  // namespace

steps::Step LoadSourcePalette(ui::Session& session) {
    // A stored row narrower than the picture leaves columns that must read as colour 0.
    if (session.state.ImageWidth != session.state.RowLength) steps::ClearLineWindow(session);
    switch (session.state.SourceFormat) {
        case ui::SourceFormat::EgaCapture:
            LoadEgaPalette(session);
            break;
        case ui::SourceFormat::VgaCapture:
            LoadVgaPalette(session);
            break;
        case ui::SourceFormat::WorkImage:
            LoadWorkImagePalette(session);
            break;
    }
    return steps::Step::GenerationRun;
}

void PreviewSource(ui::Session& session) {
    host::Machine& m = session.machine;
    host::DosFiles& files = session.files;
    const int handle = files.Open(session.state.SourcePath, host::OpenMode::Read).handle;
    // Nothing to draw from a file that would not open; the run itself reports it.
    if (handle == 0) return;
    const int rowLength = std::clamp(session.state.RowLength, 0, ui::WorkBufferBytes);
    const int rows = std::min(host::Machine::PlanarHeight, session.state.RowCount);
    const int columns = std::min(host::Machine::PlanarWidth, rowLength);
    for (int row = 0; row < rows; ++row) {
        files.Read(handle, session.LineBuffer.data(), static_cast<std::size_t>(rowLength));
        ui::PlotPlanarRow(m, columns, session.LineBuffer.data(), row);
        const auto key = m.PollKey();
        if (key && key->Is(static_cast<char>(host::keys::Esc))) break;
    }
    files.Close(handle);
}

}  // namespace steps
