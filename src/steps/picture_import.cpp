#include "steps/picture_import.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/colour_engine.h"
#include "formats/picture_limits.h"
#include "formats/work_files.h"
#include "steps/gif_reader.h"
#include "steps/work_files.h"
#include "ui/error_trap.h"
#include "ui/number_format.h"
#include "ui/path_text.h"
#include "ui/shared_folders.h"
#include "ui/text_screen.h"
#include "ui/work_disk.h"

namespace steps {

namespace {

// Every kind of picture file the main menu offers.
const PictureFileKind PictureFileKinds[] = {
    {'G', "*.gif", &OpenGifReader, "only GIF87a files of up to 16 colours are read", "PICTURE ."},
};

// Key T makes an incomplete set of work files anew from a picture file of this kind.
constexpr char ReuseImportsKind = 'G';

// A stored row goes to a line slot of the engine whole.
static_assert(formats::MaxPictureWidth <= engine::LineSlotBytes);

constexpr float ProgramBytes = 64784;  // room the later steps need beside the raster

// The picture against the work disk and what the program handles: the free space first, then
// the colours, the width and the height.
void CheckPicture(host::DosFiles& files, const ui::Display& display, const ui::Source& source,
                  ui::WorkDisk& disk) {
    float required = static_cast<float>(source.ImageWidth) * static_cast<float>(source.ImageHeight);
    required += ProgramBytes;
    if (!display.NoVga) required += ProgramBytes;
    disk.RequiredBytes = required;
    ui::CheckWorkDiskSpace(files, disk);

    if (source.Colours > 16) throw ui::FatalError(ui::Condition::TooManyColours);
    if (source.ImageWidth > formats::MaxPictureWidth)
        throw ui::FatalError(ui::Condition::ScreenTooWide);
    // A picture too high for a 16-bit row count is refused before its raster is written.
    if (source.ImageHeight > formats::MaxPictureHeight)
        throw ui::FatalError(ui::Condition::ImageLargerThanScreen);
}

// TEMP.RAW on the work disk, pre-sized to the whole picture and positioned at its start; none
// when it cannot be created (the import then stops with its DOS code on the screen, and the
// report says why).
std::optional<int> CreateWorkRaster(host::Machine& machine, host::DosFiles& files,
                                    const ui::Source& source, const ui::WorkDisk& disk,
                                    ui::PictureBuffers& buffers, ui::RunReport& report,
                                    int pictureHandle) {
    ui::PrintCentred(machine,
                     ui::UpperCased(source.ImportedName) + ui::FormatNumber(source.ImageWidth) +
                         " x" + ui::FormatNumber(source.ImageHeight) + " x" +
                         ui::FormatNumber(source.Colours),
                     12, 10);
    ui::PrintCentred(machine, "Creating TEMP files", 14, 31);

    const std::string rawPath = formats::work_file::RawOn(disk.Path);
    const host::DosFiles::Status created = files.CreateWithDosCode(rawPath);
    if (created.DosError != 0 || created.Handle == 0) {
        machine.Beep();
        machine.ClearScreen();
        machine.Print(ui::FormatNumber(created.DosError));
        machine.NewLine();
        files.Close(pictureHandle);
        report.Fatal = ui::FatalEnd{ui::Condition::WorkRasterNotCreated, 0, source.Kind,
                                    ui::ConditionMessage(ui::Condition::WorkRasterNotCreated),
                                    rawPath + ": " + std::strerror(created.Errno) + " (DOS error " +
                                        std::to_string(created.DosError) + ")"};
        return std::nullopt;
    }
    const int rawHandle = created.Handle;
    // Pre-size the raster, so rows a damaged file never completes still have their place.
    for (int row = 0; row < source.ImageHeight; ++row)
        files.Write(rawHandle, buffers.ImageBuffer.data(),
                    static_cast<std::size_t>(source.ImageWidth));
    files.Seek(rawHandle, 0);
    return rawHandle;
}

// The picture's rows into the raster, which is closed afterwards.
void ReadIntoRaster(host::DosFiles& files, const ui::Source& source, ui::PictureBuffers& buffers,
                    PictureReader& reader, int rawHandle) {
    RasterFileSink sink(files, rawHandle);
    reader.ReadImage(source, buffers, sink);
    files.Close(rawHandle);
}

}  // namespace

const PictureFileKind* PictureFileKindFor(char menuKey) {
    if (menuKey == 'T') menuKey = ReuseImportsKind;
    for (const PictureFileKind& kind : PictureFileKinds) {
        if (kind.Key == menuKey) return &kind;
    }
    return nullptr;
}

void RasterFileSink::WriteRow(int y, std::span<const std::uint8_t> pixels) {
    files_.Seek(handle_, static_cast<std::uint64_t>(y) * pixels.size());
    files_.Write(handle_, pixels.data(), pixels.size());
}

steps::Step ImportPictureFile(host::Machine& m, host::DosFiles& files, const ui::Display& display,
                              ui::Source& source, ui::WorkDisk& disk, ui::PictureBuffers& buffers,
                              ui::RunReport& report, ui::ExitStatus& exitStatus) {
    const PictureFileKind* kind = PictureFileKindFor(source.Kind);
    if (kind == nullptr) {
        throw std::logic_error(std::string("no picture file is imported with key ") + source.Kind);
    }
    const int handle = files.OpenReadOrRaiseByErrno(source.Dir + source.ImportedName);
    const std::unique_ptr<PictureReader> reader = kind->OpenReader(files, handle);
    reader->ReadHeader(source, buffers);
    // The work files of another HUEWARP are neither replaced nor measured for room.
    ui::LockFolders(files, {ui::CurrentFolder, disk.Path});
    CheckPicture(files, display, source, disk);
    reader->PrepareImage(source, buffers);
    // Everything that can refuse the picture is behind: from here the set changes, and it is
    // withdrawn before anything of it is replaced.
    WithdrawWorkFiles(files);
    const std::optional<int> rawHandle =
        CreateWorkRaster(m, files, source, disk, buffers, report, handle);
    if (!rawHandle) {
        exitStatus = ui::ExitStatusOf(ui::Condition::WorkRasterNotCreated);
        return steps::Step::Exit;
    }
    ReadIntoRaster(files, source, buffers, *reader, *rawHandle);
    WriteWorkFiles(files, source, disk, buffers);
    // The picture file stays open until the generation run closes all files.
    return steps::Step::AskOutputNameForWork;
}

}  // namespace steps
