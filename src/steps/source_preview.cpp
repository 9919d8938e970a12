/*
 * Reads the source raster row by row into LineBuffer and plots each row on the planar screen,
 * limited to the screen's rows and columns. A key poll between rows lets Esc stop early, and the
 * file is closed after the loop.
 */
#include "steps/source_preview.h"

#include <algorithm>

#include "ui/display_primitives.h"

namespace steps {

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
        // The full row length is read even when fewer columns are drawn, so each read starts at
        // the next row of the file.
        files.Read(handle, line, static_cast<std::size_t>(rowLength));
        ui::PlotPlanarRow(m, columns, line, row);
        const auto key = m.PollKey();
        if (key && key->Is(static_cast<char>(host::keys::Esc))) break;
    }
    files.Close(handle);
}

}  // namespace steps
