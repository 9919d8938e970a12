#include "steps/work_files.h"

#include <optional>
#include <string>
#include <vector>

#include "formats/memory_image.h"
#include "formats/picture_limits.h"
#include "formats/work_files.h"
#include "ui/display_primitives.h"
#include "ui/number_format.h"
#include "ui/text_screen.h"

namespace steps {

namespace {

namespace work_file = formats::work_file;

std::string NumberLine(long value) {
    return ui::FormatFileNumber(value) + "\r\n";
}

// Half the size less half the 320 x 200 view, rounded half to even as the program rounds.
long CentreOffset(int size, float half) {
    return ui::RoundHalfEven(static_cast<float>(size) / 2.0f - half);
}

[[noreturn]] void DamagedWorkFile(std::string_view name) {
    throw host::FileError(host::error::BadFileMode, "damaged work file " + std::string(name));
}

// The text items of a file as a sequential read takes them: leading blanks and line ends are
// passed over; an item ends at a comma, a blank (numbers only), a line end or the end.
std::vector<std::string> NumberItems(const std::vector<std::string>& lines) {
    std::vector<std::string> items;
    for (const std::string& line : lines) {
        std::string item;
        for (char c : line) {
            if (c == ' ' || c == ',' || c == '\t') {
                if (!item.empty()) items.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

int ParseItem(const std::string& item, std::string_view name) {
    std::size_t i = 0;
    bool negative = false;
    if (item[i] == '+' || item[i] == '-') negative = item[i++] == '-';
    if (i == item.size()) DamagedWorkFile(name);
    long value = 0;
    for (; i < item.size(); ++i) {
        if (item[i] < '0' || item[i] > '9') DamagedWorkFile(name);
        value = value * 10 + (item[i] - '0');
        if (value > 1000000) DamagedWorkFile(name);
    }
    return static_cast<int>(negative ? -value : value);
}

std::string ReadWorkDisk(host::DosFiles& files) {
    std::optional<std::string> disk = work_file::ReadDiskRecord(files);
    if (!disk) throw host::FileError(host::error::InputPastEnd, "TEMP.DRV holds no directory");
    return *std::move(disk);
}

// The logical screen, then the image's own size when it is smaller. Sizes a raster reader
// could not take are a damaged file.
void ReadImageSize(host::DosFiles& files, ui::Source& source) {
    const std::string_view TempImg = work_file::ImageSize;
    const std::vector<std::string> items = NumberItems(files.ReadTextLines(TempImg));
    if (items.size() < 2 || items.size() == 3)
        throw host::FileError(host::error::InputPastEnd, "TEMP.IMG holds too few numbers");
    const int width = ParseItem(items[0], TempImg);
    const int height = ParseItem(items[1], TempImg);
    int rowLength = width, rowCount = height;
    if (items.size() >= 4) {
        rowLength = ParseItem(items[2], TempImg);
        rowCount = ParseItem(items[3], TempImg);
    }
    if (width < 1 || width > formats::MaxPictureWidth || height < 1 ||
        height > formats::MaxPictureHeight || rowLength < 1 || rowLength > width || rowCount < 1 ||
        rowCount > height)
        DamagedWorkFile(TempImg);
    source.ImageWidth = width;
    source.ImageHeight = height;
    source.RowLength = rowLength;
    source.RowCount = rowCount;
}

}  // namespace

void WriteWorkFiles(host::DosFiles& files, const ui::Source& source, const ui::WorkDisk& disk,
                    ui::PictureBuffers& buffers) {
    auto& palette = buffers.PaletteBuffer;
    ui::SetLastEntryWhite(palette);
    formats::SaveMemoryImage(files, work_file::Palette, 0, 0, palette);

    files.WriteTextFile(work_file::Offsets,
                        NumberLine(CentreOffset(source.ImageWidth, 160.0f)) +
                            NumberLine(CentreOffset(source.ImageHeight, 100.0f)));

    std::string size = NumberLine(source.ImageWidth) + NumberLine(source.ImageHeight);
    if (source.RowLength != source.ImageWidth || source.RowCount != source.ImageHeight)
        size += NumberLine(source.RowLength) + NumberLine(source.RowCount);
    files.WriteTextFile(work_file::ImageSize, size);

    work_file::WriteDiskRecord(files, disk.Path);
}

steps::Step ReuseWorkFiles(host::Machine& m, host::DosFiles& files, ui::Source& source,
                           ui::WorkDisk& disk, ui::PictureBuffers& buffers) {
    if (!files.FileExists(work_file::DiskRecord)) {
        m.Beep();
        return steps::Step::MainMenu;
    }
    disk.Path = ReadWorkDisk(files);
    // An incomplete set is made anew by an import onto the work disk just read.
    if (!files.FileExists(work_file::RawOn(disk.Path)) || !files.FileExists(work_file::Palette) ||
        !files.FileExists(work_file::Offsets) || !files.FileExists(work_file::ImageSize))
        return steps::Step::SelectPictureFile;

    ui::ShowBoxedMessage(m, "Use TEMP files ? [Y/N]", 15, 15);
    if (!m.WaitKey().Upper().Is('Y')) return steps::Step::MainMenu;

    // A palette cut short (a disk that filled while it was written) would leave the colours
    // of an earlier picture behind its end: it is a damaged file, not a palette.
    std::size_t received = 0;
    const std::size_t length =
        formats::LoadMemoryImage(files, work_file::Palette, buffers.PaletteBuffer, &received);
    if (received < length)
        throw host::FileError(host::error::InputPastEnd, "TEMP.PLT is cut short");
    ReadImageSize(files, source);
    source.Colours = 16;
    return steps::Step::AskOutputNameForWork;
}

}  // namespace steps
