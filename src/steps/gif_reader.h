// GIF87a import into TEMP.RAW on the work disk and the small work files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/dos_files.h"
#include "host/machine.h"
#include "lzw/lzw_decoder.h"
#include "steps/steps.h"
#include "ui/exit_status.h"
#include "ui/records.h"

namespace steps {

// The GIF file read byte by byte through a small buffer on the same handle the decoder then
// reads in large blocks; Release hands the handle over positioned at the next unread byte.
class GifByteReader {
  public:
    GifByteReader(host::DosFiles& files, int handle) : files_(files), handle_(handle) {}

    bool AtEnd();  // no byte left in the file
    int Next();    // the next byte, or -1 at the end of the file
    // The next byte or little-endian word; reading past the end is a file error.
    std::uint8_t Take();
    int TakeWord();
    void Release();
    int Handle() const { return handle_; }

  private:
    host::DosFiles& files_;
    int handle_;
    std::array<std::uint8_t, 512> buffer_{};
    std::size_t fill_ = 0, pos_ = 0;
};

// The GIF file as the decoder's byte source: blocks of up to 61,440 bytes read into `buffer`
// from the handle's position; the bytes the decoder leaves unused are given back by moving the
// file position back to the first of them.
class GifFileSource final : public lzw::ByteSource {
  public:
    GifFileSource(host::DosFiles& files, int handle, std::span<std::uint8_t> buffer);
    std::span<const std::uint8_t> NextBlock() override;
    void GiveBack(std::size_t count) override;

  private:
    host::DosFiles& files_;
    int handle_;
    std::span<std::uint8_t> buffer_;
};

// The raster file as the decoder's row sink: row y at byte y * width, one seek and one write
// per row.
class RasterFileSink final : public lzw::RowSink {
  public:
    RasterFileSink(host::DosFiles& files, int handle) : files_(files), handle_(handle) {}
    void WriteRow(int y, std::span<const std::uint8_t> pixels) override;

  private:
    host::DosFiles& files_;
    int handle_;
};

// The whole import: header, checks, TEMP.RAW, the decoding, the work files. Ends in the
// output-name step, in the fatal-message path (FatalError, FileError), or in Step::Exit with
// exit status 2 when TEMP.RAW cannot be created.
// The source's sizes and colour count come from the GIF, its palette goes to PaletteBuffer.
steps::Step ImportGif(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                      ui::Source& source, ui::WorkDisk& disk, ui::PictureBuffers& buffers,
                      ui::ExitStatus& exitStatus);

// Signature, screen descriptor (the source's ImageWidth, ImageHeight, Colours) and global
// colour table. A bad signature raises FatalError.
void ReadGifHeader(ui::Source& source, ui::PictureBuffers& buffers, GifByteReader& reader);
// count entries of red, green, blue into PaletteBuffer, each divided by 4.
void ReadColourTable(ui::PictureBuffers& buffers, GifByteReader& reader, int count);
// Finds the image, checks it against the screen, reads the local table and the code size
// and decodes the image from the GIF file (through the reader's handle, blocks read into
// ImageBuffer) into `sink`; a missing image or one larger than the screen raises FatalError.
// The image's own size is the source's RowLength and RowCount.
void ReadGifImage(host::DosFiles& files, ui::Source& source, ui::PictureBuffers& buffers,
                  GifByteReader& reader, lzw::LzwDecoder& decoder, lzw::RowSink& sink);

}  // namespace steps
