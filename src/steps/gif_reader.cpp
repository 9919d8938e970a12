#include "steps/gif_reader.h"

#include <algorithm>
#include <memory>
#include <string>

#include "formats/picture_limits.h"
#include "ui/error_trap.h"

namespace steps {

namespace {

// The widest picture the program takes is a row the decoder writes whole.
static_assert(formats::MaxPictureWidth <= lzw::DecodeRowBytes);

// An extension block ('!' already read): its label and sub-blocks up to the terminator.
void SkipExtension(FileByteReader& reader) {
    if (reader.Next() < 0) return;
    for (;;) {
        const int count = reader.Next();
        if (count <= 0) return;
        for (int i = 0; i < count; ++i)
            if (reader.Next() < 0) return;
    }
}

}  // namespace

GifFileSource::GifFileSource(host::DosFiles& files, int handle, std::span<std::uint8_t> buffer)
    : files_(files),
      handle_(handle),
      buffer_(buffer.first(std::min(buffer.size(), lzw::DecodeBlockBytes))) {}

std::span<const std::uint8_t> GifFileSource::NextBlock() {
    return buffer_.first(files_.Read(handle_, buffer_.data(), buffer_.size()));
}

void GifFileSource::GiveBack(std::size_t count) {
    files_.Seek(handle_, files_.Tell(handle_) - count);
}

void ReadColourTable(ui::PictureBuffers& buffers, FileByteReader& reader, int count) {
    for (int i = 0; i < 3 * count; ++i)
        buffers.PaletteBuffer[static_cast<std::size_t>(i)] = reader.Take() / 4;
}

void ReadGifHeader(ui::Source& source, ui::PictureBuffers& buffers, FileByteReader& reader) {
    // Byte by byte: a file that ends before the version is read through is a file error.
    while (reader.Take() != 'G') {
    }
    std::string signature, version;
    for (int i = 0; i < 2; ++i) signature += static_cast<char>(reader.Take());
    for (int i = 0; i < 3; ++i) version += static_cast<char>(reader.Take());
    if (reader.AtEnd() || version != "87a") {
        throw ui::FatalError(ui::Condition::BadGifSignature, signature);
    }
    source.ImageWidth = reader.TakeWord();
    source.ImageHeight = reader.TakeWord();
    const int flags = reader.Take();
    reader.Take();  // background colour
    reader.Take();  // pixel aspect
    source.Colours = 1 << ((flags & 7) + 1);
    if (flags & 0x80) ReadColourTable(buffers, reader, source.Colours);
}

GifImage ReadGifImageDescriptor(ui::Source& source, ui::PictureBuffers& buffers,
                                FileByteReader& reader) {
    for (;;) {
        if (reader.AtEnd()) throw ui::FatalError(ui::Condition::BadGifSeparator);
        const std::uint8_t byte = reader.Take();
        if (byte == ',') break;
        // Extension blocks are passed over whole, so a comma inside one is not taken for
        // the image; any other byte is passed over by itself.
        if (byte == '!') SkipExtension(reader);
    }
    reader.TakeWord();  // left and top: the image's rows go to the raster from its first byte
    reader.TakeWord();
    source.RowLength = reader.TakeWord();
    source.RowCount = reader.TakeWord();
    const int flags = reader.Take();
    // An empty image would leave nothing to convert; it is refused like an oversized one.
    if (source.ImageHeight < source.RowCount || source.ImageWidth < source.RowLength ||
        source.RowLength == 0 || source.RowCount == 0)
        throw ui::FatalError(ui::Condition::ImageLargerThanScreen);
    if (flags & 0x80) ReadColourTable(buffers, reader, 1 << ((flags & 7) + 1));
    GifImage image;
    image.Interlaced = (flags & 0x40) != 0;
    image.CodeSize = reader.Take();
    return image;
}

void DecodeGifImage(host::DosFiles& files, const ui::Source& source, ui::PictureBuffers& buffers,
                    FileByteReader& reader, const GifImage& image, lzw::RowSink& sink) {
    reader.Release();
    GifFileSource bytes(files, reader.Handle(), buffers.ImageBuffer);
    // The decoder's tables live for this import only.
    const auto decoder = std::make_unique<lzw::LzwDecoder>();
    lzw::DecodeImage(*decoder, bytes, sink, image.CodeSize, source.RowLength, source.RowCount,
                     image.Interlaced);
}

namespace {

class GifReader final : public PictureReader {
  public:
    GifReader(host::DosFiles& files, int handle) : files_(files), bytes_(files, handle) {}

    void ReadHeader(ui::Source& source, ui::PictureBuffers& buffers) override {
        ReadGifHeader(source, buffers, bytes_);
    }
    void PrepareImage(ui::Source& source, ui::PictureBuffers& buffers) override {
        image_ = ReadGifImageDescriptor(source, buffers, bytes_);
    }
    void ReadImage(const ui::Source& source, ui::PictureBuffers& buffers,
                   lzw::RowSink& sink) override {
        DecodeGifImage(files_, source, buffers, bytes_, image_, sink);
    }

  private:
    host::DosFiles& files_;
    FileByteReader bytes_;
    GifImage image_;
};

}  // namespace

std::unique_ptr<PictureReader> OpenGifReader(host::DosFiles& files, int handle) {
    return std::make_unique<GifReader>(files, handle);
}

}  // namespace steps
