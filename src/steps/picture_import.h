// Picture files (a GIF, ...) brought in as a work image: the picture's rows go to TEMP.RAW on
// the work disk, its colours to PaletteBuffer and its sizes to the source, then the small work
// files record the set for a later run (key T). A kind of picture file is a reader and a row in
// the table of kinds (picture_import.cpp); the checks, TEMP.RAW and the work files are the same
// for every kind.
#pragma once
#include <memory>
#include <span>
#include <string_view>

#include "host/dos_files.h"
#include "host/machine.h"
#include "lzw/lzw_decoder.h"
#include "steps/steps.h"
#include "ui/exit_status.h"
#include "ui/records.h"
#include "ui/run_report.h"

namespace steps {

// One kind of picture file, read from a handle the import opened. The import calls ReadHeader,
// checks the picture against the program and the work disk, calls PrepareImage, and only then
// touches the work files: it withdraws the earlier set, creates TEMP.RAW and calls ReadImage.
// The file stays open until the generation run closes every file.
class PictureReader {
  public:
    virtual ~PictureReader() = default;
    // The picture's size (the source's ImageWidth and ImageHeight), its number of colours
    // (Colours; more than 16 is refused afterwards) and its colours into PaletteBuffer (red,
    // green and blue of 0 to 63 from byte 0). A file not of the kind raises ui::FatalError, a
    // file cut short host::FileError.
    virtual void ReadHeader(ui::Source& source, ui::PictureBuffers& buffers) = 0;
    // Everything up to the stored rows, read and checked: sets the source's RowLength and
    // RowCount (at least 1, at most the picture's size, else FatalError with
    // Condition::ImageLargerThanScreen) and reads any colours that come with them. Refusals
    // as in ReadHeader.
    virtual void PrepareImage(ui::Source& source, ui::PictureBuffers& buffers) = 0;
    // The stored rows, each handed to `sink`. ImageBuffer is free for the reader's use.
    virtual void ReadImage(const ui::Source& source, ui::PictureBuffers& buffers,
                           lzw::RowSink& sink) = 0;
};

// A kind of picture file: the main-menu key that chooses it, the names the picker lists, its
// reader, and what the end summary suggests when a file of the kind is refused for not being
// one or for its colours (empty: nothing): what the program reads, and the arguments with
// which huewarp-prepare makes such a file from any picture (empty: it makes none).
struct PictureFileKind {
    char Key;
    std::string_view Mask;
    std::unique_ptr<PictureReader> (*OpenReader)(host::DosFiles& files, int handle);
    std::string_view RefusalHint;
    std::string_view PrepareArguments;
};

// The kind a main-menu key imports; key T (an incomplete set of work files, made anew) imports
// a GIF. Null for a key that imports nothing.
const PictureFileKind* PictureFileKindFor(char menuKey);

// The raster file as a row sink: row y at byte y * width, one seek and one write per row.
class RasterFileSink final : public lzw::RowSink {
  public:
    RasterFileSink(host::DosFiles& files, int handle) : files_(files), handle_(handle) {}
    void WriteRow(int y, std::span<const std::uint8_t> pixels) override;

  private:
    host::DosFiles& files_;
    int handle_;
};

// The whole import of the file the source names (Dir + ImportedName), of the kind its Kind
// chooses: header, checks and everything up to the rows, then the work files in the order that
// makes TEMP.IMG the point where a set is whole (steps/work_files.h). Ends in the output-name
// step, in the fatal-message path (FatalError, FileError), or in Step::Exit with exit status
// WorkRasterNotCreated when TEMP.RAW cannot be created (the report then says why).
steps::Step ImportPictureFile(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                              ui::Source& source, ui::WorkDisk& disk, ui::PictureBuffers& buffers,
                              ui::RunReport& report, ui::ExitStatus& exitStatus);

}  // namespace steps
