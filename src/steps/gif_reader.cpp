#include "steps/gif_reader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "formats/work_files.h"
#include "steps/program.h"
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

void ReadColourTable(ui::Session& session, GifByteReader& reader, int count) {
    for (int i = 0; i < 3 * count; ++i)
        session.PaletteBuffer[static_cast<std::size_t>(i)] = reader.Take() / 4;
}

void ReadGifHeader(ui::Session& session, GifByteReader& reader) {
    ui::SessionState& state = session.state;
    // Byte by byte: a file that ends before the version is read through is a file error.
    while (reader.Take() != 'G') {
    }
    std::string signature, version;
    for (int i = 0; i < 2; ++i) signature += static_cast<char>(reader.Take());
    for (int i = 0; i < 3; ++i) version += static_cast<char>(reader.Take());
    if (reader.AtEnd() || version != "87a") {
        throw ui::FatalError(signature + "Bad GIF siganture");
    }
    state.ImageWidth = reader.TakeWord();
    state.ImageHeight = reader.TakeWord();
    const int flags = reader.Take();
    reader.Take();  // background colour
    reader.Take();  // pixel aspect
    state.SourceColours = 1 << ((flags & 7) + 1);
    if (flags & 0x80) ReadColourTable(session, reader, state.SourceColours);
}

void ReadGifImage(ui::Session& session, GifByteReader& reader, lzw::LzwDecoder& decoder,
                  lzw::RowSink& sink) {
    ui::SessionState& state = session.state;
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
    state.RowLength = reader.TakeWord();
    state.RowCount = reader.TakeWord();
    const int flags = reader.Take();
    const bool interlaced = (flags & 0x40) != 0;
    // An empty image would leave nothing to convert; it is refused like an oversized one.
    if (state.ImageHeight < state.RowCount || state.ImageWidth < state.RowLength ||
        state.RowLength == 0 || state.RowCount == 0)
        throw ui::FatalError("Cannot handle.  Image > Screen.");
    if (flags & 0x80) ReadColourTable(session, reader, 1 << ((flags & 7) + 1));
    const int codeSize = reader.Take();
    reader.Release();
    GifFileSource source(session.files, reader.Handle(), session.ImageBuffer);
    lzw::DecodeImage(decoder, source, sink, codeSize, state.RowLength, state.RowCount, interlaced);
}

namespace {

// The screen against the work disk and what the program handles: the free space first, then
// the colours, the width and the height.
void CheckGifScreen(ui::Session& session) {
    ui::SessionState& state = session.state;
    float required = static_cast<float>(state.ImageWidth) * static_cast<float>(state.ImageHeight);
    required += ProgramBytes;
    if (!state.NoVga) required += ProgramBytes;
    state.RequiredBytes = required;
    ui::CheckWorkDiskSpace(session);

    if (state.SourceColours > 16) throw ui::FatalError(">16 colors !  Use HUECUT.");
    if (state.ImageWidth > MaxScreenWidth) throw ui::FatalError("Screen witdh is > 2048 pixels !");
    // A screen too high for a 16-bit row count is refused before its raster is written.
    if (state.ImageHeight > MaxSize) throw ui::FatalError("Cannot handle.  Image > Screen.");
}

// TEMP.RAW on the work disk, pre-sized to the whole screen and positioned at its start; none
// when it cannot be created (the import then stops with its DOS code on the screen).
std::optional<int> CreateRaster(ui::Session& session, int gifHandle) {
    ui::SessionState& state = session.state;
    host::DosFiles& files = session.files;
    host::Machine& machine = session.machine;
    ui::PrintCentred(machine,
                     ui::UpperCased(state.GifName) + ui::FormatNumber(state.ImageWidth) + " x" +
                         ui::FormatNumber(state.ImageHeight) + " x" +
                         ui::FormatNumber(state.SourceColours),
                     12, 10);
    ui::PrintCentred(machine, "Creating TEMP files", 14, 31);

    const host::DosFiles::Status created = files.Create(formats::work_file::RawOn(state.WorkDisk));
    if (created.dosError != 0 || created.handle == 0) {
        machine.Beep();
        machine.ClearScreen();
        machine.Print(ui::FormatNumber(created.dosError));
        machine.NewLine();
        files.Close(gifHandle);
        return std::nullopt;
    }
    const int rawHandle = created.handle;
    // The raster of an earlier import is gone now: its sizes go too, so that a failure from
    // here on leaves a set that key T does not offer with a raster cut short.
    if (steps::FileExists(session, formats::work_file::ImageSize))
        files.Delete(formats::work_file::ImageSize);
    // Pre-size the raster, so rows a damaged stream never completes still have their place.
    for (int row = 0; row < state.ImageHeight; ++row)
        files.Write(rawHandle, session.ImageBuffer.data(),
                    static_cast<std::size_t>(state.ImageWidth));
    files.Seek(rawHandle, 0);
    return rawHandle;
}

// The image into the raster, which is closed afterwards.
void DecodeIntoRaster(ui::Session& session, GifByteReader& reader, int rawHandle) {
    host::DosFiles& files = session.files;
    // The decoder's tables live for this import only.
    const auto decoder = std::make_unique<lzw::LzwDecoder>();
    RasterFileSink sink(files, rawHandle);
    try {
        ReadGifImage(session, reader, *decoder, sink);
    } catch (const ui::FatalError&) {
        // A stream the program refuses leaves its raster closed before the message.
        files.Close(rawHandle);
        throw;
    }
    files.Close(rawHandle);
}

}  // namespace

steps::Step ImportGif(ui::Session& session) {
    ui::SessionState& state = session.state;
    const int gifHandle = session.files.OpenRead(state.SourceDir + state.GifName);
    GifByteReader reader(session.files, gifHandle);
    ReadGifHeader(session, reader);
    CheckGifScreen(session);
    const std::optional<int> rawHandle = CreateRaster(session, gifHandle);
    if (!rawHandle) {
        session.exitStatus = ui::ExitStatus::GifWorkFileNotCreated;
        return steps::Step::Exit;
    }
    DecodeIntoRaster(session, reader, *rawHandle);
    WriteWorkFiles(session);
    // The GIF file stays open until the generation run closes all files.
    return steps::Step::AskOutputNameForWork;
}

}  // namespace steps
