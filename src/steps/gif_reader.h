// GIF87a files as a kind of picture file (steps/picture_import.h): the header, the colour
// tables and the image's LZW data, read from the GIF file's handle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "host/dos_files.h"
#include "lzw/lzw_decoder.h"
#include "steps/file_byte_reader.h"
#include "steps/picture_import.h"
#include "ui/records.h"

namespace steps {

// The reader of a GIF file open as `handle`.
std::unique_ptr<PictureReader> OpenGifReader(host::DosFiles& files, int handle);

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

// Signature, screen descriptor (the source's ImageWidth, ImageHeight, Colours) and global
// colour table. A bad signature raises FatalError.
void ReadGifHeader(ui::Source& source, ui::PictureBuffers& buffers, FileByteReader& reader);
// count entries of red, green, blue into PaletteBuffer, each divided by 4.
void ReadColourTable(ui::PictureBuffers& buffers, FileByteReader& reader, int count);
// Where the image's LZW data begins, and how to read it.
struct GifImage {
    int CodeSize = 0;
    bool Interlaced = false;
};
// Finds the image and reads its descriptor (the image's own size is the source's RowLength and
// RowCount), checks it against the screen, reads the local table and the code size. A missing
// image or one larger than the screen, or empty, raises FatalError.
GifImage ReadGifImageDescriptor(ui::Source& source, ui::PictureBuffers& buffers,
                                FileByteReader& reader);
// Decodes the image from the GIF file (through the reader's handle, blocks read into
// ImageBuffer) into `sink`.
void DecodeGifImage(host::DosFiles& files, const ui::Source& source, ui::PictureBuffers& buffers,
                    FileByteReader& reader, const GifImage& image, lzw::RowSink& sink);

}  // namespace steps
