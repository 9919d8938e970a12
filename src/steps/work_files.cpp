#include "steps/work_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/memory_image.h"
#include "formats/picture_limits.h"
#include "formats/work_files.h"
#include "ui/display_primitives.h"
#include "ui/number_format.h"
#include "ui/shared_folders.h"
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

// The sizes TEMP.IMG records.
struct ImageSizes {
    int Width = 0, Height = 0;
    int RowLength = 0, RowCount = 0;
};

// The logical screen, then the image's own size when it is smaller. Sizes a raster reader
// could not take are a damaged file.
ImageSizes ReadImageSize(host::DosFiles& files) {
    const std::string_view TempImg = work_file::ImageSize;
    const std::vector<std::string> items = NumberItems(files.ReadTextLines(TempImg));
    if (items.size() < 2 || items.size() == 3)
        throw host::FileError(host::error::InputPastEnd, "TEMP.IMG holds too few numbers");
    ImageSizes sizes;
    sizes.Width = ParseItem(items[0], TempImg);
    sizes.Height = ParseItem(items[1], TempImg);
    sizes.RowLength = sizes.Width;
    sizes.RowCount = sizes.Height;
    if (items.size() >= 4) {
        sizes.RowLength = ParseItem(items[2], TempImg);
        sizes.RowCount = ParseItem(items[3], TempImg);
    }
    if (sizes.Width < 1 || sizes.Width > formats::MaxPictureWidth || sizes.Height < 1 ||
        sizes.Height > formats::MaxPictureHeight || sizes.RowLength < 1 ||
        sizes.RowLength > sizes.Width || sizes.RowCount < 1 || sizes.RowCount > sizes.Height)
        DamagedWorkFile(TempImg);
    return sizes;
}

// Why the set on disk is not whole (the words the screen shows), or nothing. A set is whole
// when its four files are there and the raster holds the whole picture TEMP.IMG describes:
// the import writes TEMP.RAW at that size before TEMP.IMG.
std::optional<std::string> WorkSetFault(host::DosFiles& files, const std::string& raw,
                                        ImageSizes& sizes) {
    struct Member {
        std::string_view Name;
        std::string Path;
    };
    const Member members[] = {{work_file::Raw, raw},
                              {work_file::Palette, std::string(work_file::Palette)},
                              {work_file::Offsets, std::string(work_file::Offsets)},
                              {work_file::ImageSize, std::string(work_file::ImageSize)}};
    for (const Member& member : members) {
        if (!files.FileExists(member.Path)) return std::string(member.Name) + " is missing.";
    }
    sizes = ReadImageSize(files);
    const std::uint64_t needed =
        static_cast<std::uint64_t>(sizes.Width) * static_cast<std::uint64_t>(sizes.Height);
    if (files.FileSize(raw).value_or(0) < needed)
        return std::string(work_file::Raw) + " is cut short.";
    return std::nullopt;
}

}  // namespace

void WithdrawWorkFiles(host::DosFiles& files) {
    files.DeleteMatching("", work_file::ImageSize);
}

void WriteWorkFiles(host::DosFiles& files, const ui::Source& source, const ui::WorkDisk& disk,
                    ui::PictureBuffers& buffers) {
    auto& palette = buffers.PaletteBuffer;
    ui::SetLastEntryWhite(palette);
    formats::SaveMemoryImage(files, work_file::Palette, 0, 0, palette);

    files.WriteTextFile(work_file::Offsets,
                        NumberLine(CentreOffset(source.ImageWidth, 160.0f)) +
                            NumberLine(CentreOffset(source.ImageHeight, 100.0f)));
    work_file::WriteDiskRecord(files, disk.Path);

    std::string size = NumberLine(source.ImageWidth) + NumberLine(source.ImageHeight);
    if (source.RowLength != source.ImageWidth || source.RowCount != source.ImageHeight)
        size += NumberLine(source.RowLength) + NumberLine(source.RowCount);
    // Last, and whole or not at all: from the moment it has its name the set is offered.
    const int handle = files.CreateStaged(work_file::ImageSize, host::Placement::Replace);
    files.Write(handle, size.data(), size.size());
    files.PutInPlace(handle);
}

steps::Step ReuseWorkFiles(host::Machine& m, host::DosFiles& files, ui::Source& source,
                           ui::WorkDisk& disk, ui::PictureBuffers& buffers) {
    ui::LockFolders(files, {ui::CurrentFolder});
    if (!files.FileExists(work_file::DiskRecord)) {
        m.Beep();
        return steps::Step::MainMenu;
    }
    disk.Path = ReadWorkDisk(files);
    ui::LockFolders(files, {disk.Path});
    // A set that is not whole is made anew by an import onto the work disk just read; the
    // person is told why.
    ImageSizes sizes;
    if (const std::optional<std::string> fault =
            WorkSetFault(files, work_file::RawOn(disk.Path), sizes)) {
        m.Beep();
        ui::ShowBoxedMessage(m, *fault, 15, 15);
        m.WaitKey();
        return steps::Step::SelectPictureFile;
    }

    ui::ShowBoxedMessage(m, "Use TEMP files ? [Y/N]", 15, 15);
    if (!m.WaitKey().Upper().Is('Y')) return steps::Step::MainMenu;

    // A palette cut short (a disk that filled while it was written) would leave the colours
    // of an earlier picture behind its end: it is a damaged file, not a palette.
    std::size_t received = 0;
    const std::size_t length =
        formats::LoadMemoryImage(files, work_file::Palette, buffers.PaletteBuffer, &received);
    if (received < length)
        throw host::FileError(host::error::InputPastEnd, "TEMP.PLT is cut short");
    source.ImageWidth = sizes.Width;
    source.ImageHeight = sizes.Height;
    source.RowLength = sizes.RowLength;
    source.RowCount = sizes.RowCount;
    source.Colours = 16;
    return steps::Step::AskOutputNameForWork;
}

}  // namespace steps
