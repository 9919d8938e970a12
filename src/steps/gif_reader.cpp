#include "steps/gif_reader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "formats/work_files.h"
#include "steps/work_files.h"
#include "ui/error_trap.h"
#include "ui/number_format.h"
#include "ui/path_text.h"
#include "ui/text_screen.h"
#include "ui/work_disk.h"

namespace steps {

namespace {

constexpr int MaxScreenWidth = 2048;   // a source row must fit a 2048-byte line slot
constexpr int MaxSize = 32767;         // sizes are 16-bit signed throughout the program
constexpr float ProgramBytes = 64784;  // room the later steps need beside the raster

// An extension block ('!' already read): its label and sub-blocks up to the terminator.
void SkipExtension(GifByteReader& reader) {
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

void RasterFileSink::WriteRow(int y, std::span<const std::uint8_t> pixels) {
    files_.Seek(handle_, static_cast<std::uint64_t>(y) * pixels.size());
    files_.Write(handle_, pixels.data(), pixels.size());
}

bool GifByteReader::AtEnd() {
    if (pos_ < fill_) return false;
    fill_ = files_.Read(handle_, buffer_.data(), buffer_.size());
    pos_ = 0;
    return fill_ == 0;
}

int GifByteReader::Next() {
    return AtEnd() ? -1 : buffer_[pos_++];
}

std::uint8_t GifByteReader::Take() {
    const int byte = Next();
    if (byte < 0) throw host::FileError(InputPastEnd, "input past end of the GIF file");
    return static_cast<std::uint8_t>(byte);
}

int GifByteReader::TakeWord() {
    const int low = Take();
    return low | (Take() << 8);
}

void GifByteReader::Release() {
    const std::uint64_t here = files_.Tell(handle_);
    files_.Seek(handle_, here - (fill_ - pos_));
    fill_ = pos_ = 0;
}

void ReadColourTable(ui::PictureBuffers& buffers, GifByteReader& reader, int count) {
    for (int i = 0; i < 3 * count; ++i)
        buffers.PaletteBuffer[static_cast<std::size_t>(i)] = reader.Take() / 4;
}

void ReadGifHeader(ui::Source& source, ui::PictureBuffers& buffers, GifByteReader& reader) {
    // Byte by byte: a file that ends before the version is read through is a file error.
    while (reader.Take() != 'G') {
    }
    std::string signature, version;
    for (int i = 0; i < 2; ++i) signature += static_cast<char>(reader.Take());
    for (int i = 0; i < 3; ++i) version += static_cast<char>(reader.Take());
    if (reader.AtEnd() || version != "87a") {
        throw ui::FatalError(signature + "Bad GIF siganture");
    }
    source.ImageWidth = reader.TakeWord();
    source.ImageHeight = reader.TakeWord();
    const int flags = reader.Take();
    reader.Take();  // background colour
    reader.Take();  // pixel aspect
    source.Colours = 1 << ((flags & 7) + 1);
    if (flags & 0x80) ReadColourTable(buffers, reader, source.Colours);
}

void ReadGifImage(host::DosFiles& files, ui::Source& source, ui::PictureBuffers& buffers,
                  GifByteReader& reader, lzw::LzwDecoder& decoder, lzw::RowSink& sink) {
    for (;;) {
        if (reader.AtEnd()) throw ui::FatalError("Bad GIF separator !");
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
    const bool interlaced = (flags & 0x40) != 0;
    // An empty image would leave nothing to convert; it is refused like an oversized one.
    if (source.ImageHeight < source.RowCount || source.ImageWidth < source.RowLength ||
        source.RowLength == 0 || source.RowCount == 0)
        throw ui::FatalError("Cannot handle.  Image > Screen.");
    if (flags & 0x80) ReadColourTable(buffers, reader, 1 << ((flags & 7) + 1));
    const int codeSize = reader.Take();
    reader.Release();
    GifFileSource bytes(files, reader.Handle(), buffers.ImageBuffer);
    lzw::DecodeImage(decoder, bytes, sink, codeSize, source.RowLength, source.RowCount, interlaced);
}

namespace {

// The screen against the work disk and what the program handles: the free space first, then
// the colours, the width and the height.
void CheckGifScreen(host::DosFiles& files, const ui::Display& display, const ui::Source& source,
                    ui::WorkDisk& disk) {
    float required = static_cast<float>(source.ImageWidth) * static_cast<float>(source.ImageHeight);
    required += ProgramBytes;
    if (!display.NoVga) required += ProgramBytes;
    disk.RequiredBytes = required;
    ui::CheckWorkDiskSpace(files, disk);

    if (source.Colours > 16) throw ui::FatalError(">16 colors !  Use HUECUT.");
    if (source.ImageWidth > MaxScreenWidth) throw ui::FatalError("Screen witdh is > 2048 pixels !");
    // A screen too high for a 16-bit row count is refused before its raster is written.
    if (source.ImageHeight > MaxSize) throw ui::FatalError("Cannot handle.  Image > Screen.");
}

// TEMP.RAW on the work disk, pre-sized to the whole screen and positioned at its start; none
// when it cannot be created (the import then stops with its DOS code on the screen).
std::optional<int> CreateRaster(host::Machine& machine, host::DosFiles& files,
                                const ui::Source& source, const ui::WorkDisk& disk,
                                ui::PictureBuffers& buffers, int gifHandle) {
    ui::PrintCentred(machine,
                     ui::UpperCased(source.GifName) + ui::FormatNumber(source.ImageWidth) + " x" +
                         ui::FormatNumber(source.ImageHeight) + " x" +
                         ui::FormatNumber(source.Colours),
                     12, 10);
    ui::PrintCentred(machine, "Creating TEMP files", 14, 31);

    const host::DosFiles::Status created =
        files.CreateWithDosCode(formats::work_file::RawOn(disk.Path));
    if (created.DosError != 0 || created.Handle == 0) {
        machine.Beep();
        machine.ClearScreen();
        machine.Print(ui::FormatNumber(created.DosError));
        machine.NewLine();
        files.Close(gifHandle);
        return std::nullopt;
    }
    const int rawHandle = created.Handle;
    // The raster of an earlier import is gone now: its sizes go too, so that a failure from
    // here on leaves a set that key T does not offer with a raster cut short.
    if (files.FileExists(formats::work_file::ImageSize))
        files.Delete(formats::work_file::ImageSize);
    // Pre-size the raster, so rows a damaged stream never completes still have their place.
    for (int row = 0; row < source.ImageHeight; ++row)
        files.Write(rawHandle, buffers.ImageBuffer.data(),
                    static_cast<std::size_t>(source.ImageWidth));
    files.Seek(rawHandle, 0);
    return rawHandle;
}

// The image into the raster, which is closed afterwards.
void DecodeIntoRaster(host::DosFiles& files, ui::Source& source, ui::PictureBuffers& buffers,
                      GifByteReader& reader, int rawHandle) {
    // The decoder's tables live for this import only.
    const auto decoder = std::make_unique<lzw::LzwDecoder>();
    RasterFileSink sink(files, rawHandle);
    try {
        ReadGifImage(files, source, buffers, reader, *decoder, sink);
    } catch (const ui::FatalError&) {
        // A stream the program refuses leaves its raster closed before the message.
        files.Close(rawHandle);
        throw;
    }
    files.Close(rawHandle);
}

}  // namespace

steps::Step ImportGif(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                      ui::Source& source, ui::WorkDisk& disk, ui::PictureBuffers& buffers,
                      ui::ExitStatus& exitStatus) {
    const int gifHandle = files.OpenReadOrRaiseByErrno(source.Dir + source.GifName);
    GifByteReader reader(files, gifHandle);
    ReadGifHeader(source, buffers, reader);
    CheckGifScreen(files, display, source, disk);
    const std::optional<int> rawHandle = CreateRaster(m, files, source, disk, buffers, gifHandle);
    if (!rawHandle) {
        exitStatus = ui::ExitStatus::GifWorkFileNotCreated;
        return steps::Step::Exit;
    }
    DecodeIntoRaster(files, source, buffers, reader, *rawHandle);
    WriteWorkFiles(files, source, disk, buffers);
    // The GIF file stays open until the generation run closes all files.
    return steps::Step::AskOutputNameForWork;
}

}  // namespace steps
