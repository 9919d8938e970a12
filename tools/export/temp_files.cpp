/*
 * Finds and loads the work files a GIF import leaves, and turns them into a picture.
 * LoadTempPicture finds TEMP.IMG and TEMP.PLT in the directory. It takes TEMP.RAW from the caller,
 * or else through FindTempRaw: first the work disk named in TEMP.DRV, then the directory. It reads
 * the size from TEMP.IMG through ReadNumbers, a 16-colour palette from TEMP.PLT and the pixel
 * bytes from TEMP.RAW, then colourises them through ColourLookup. A failure is thrown as a
 * ToolError that names the file concerned.
 */
#include "temp_files.h"

#include <algorithm>
#include <cctype>

#include "colour_lookup.h"
#include "file_access.h"
#include "memory_image.h"
#include "tool_error.h"

namespace tools {

static std::string WithSlash(std::string directory) {
    // An empty directory stays empty, which means the current directory, instead of becoming "/".
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory;
}

std::string ParseWorkDisk(const std::string& text, const std::string& directory) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    const std::size_t end = text.find_first_of(",\r\n", start);
    // When no comma or line end follows, the length passed is npos and substr takes the rest. For
    // example, " work\r\n" with directory "run" becomes "run/work/".
    std::string disk = text.substr(start, end == std::string::npos ? end : end - start);
    std::replace(disk.begin(), disk.end(), '\\', '/');
    if (disk.empty()) return WithSlash(directory);
    if (disk.front() != '/') disk = WithSlash(directory) + disk;
    return WithSlash(disk);
}

static std::string FindSmallFile(const std::string& directory, const std::string& name) {
    if (auto found = FindFile(directory, name)) return *found;
    throw ToolError(directory + name, "not found");
}

static std::string FindTempRaw(const std::string& directory) {
    std::string workDisk;
    if (auto drv = FindFile(directory, "TEMP.DRV")) {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(*drv);
        workDisk = ParseWorkDisk(std::string(bytes.begin(), bytes.end()), directory);
        // A TEMP.RAW on the work disk is taken before one in the directory.
        if (auto found = FindFile(workDisk, "TEMP.RAW")) return *found;
    }
    if (auto found = FindFile(directory, "TEMP.RAW")) return *found;
    // The message names both places only when TEMP.DRV pointed somewhere other than the directory
    // itself.
    const std::string where = workDisk.empty() || workDisk == directory
                                  ? directory
                                  : workDisk + " (named by TEMP.DRV) nor in " + directory;
    throw ToolError("TEMP.RAW",
                    "not found in " + (where.empty() ? "./" : where) + "; name it with --temp-raw");
}

// The numbers of TEMP.IMG: blanks and line ends between them, an optional minus sign.
static std::vector<long> ReadNumbers(const std::string& text) {
    std::vector<long> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const bool negative = text[i] == '-';
        if (negative) ++i;
        // Reading stops at the first thing that is not a number, keeping the numbers read so far.
        // A lone '-' also ends it.
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
        long value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // The clamp at 1000000 keeps a long run of digits from overflowing. Any value that
            // large then fails the 65535 check in LoadTempPicture.
            value = std::min(value * 10 + (text[i] - '0'), 1000000L);
            ++i;
        }
        numbers.push_back(negative ? -value : value);
    }
    return numbers;
}

Picture LoadTempPicture(const std::string& directoryName, const std::string& tempRaw) {
    const std::string directory = WithSlash(directoryName);
    const std::string imgFile = FindSmallFile(directory, "TEMP.IMG");
    const std::string pltFile = FindSmallFile(directory, "TEMP.PLT");
    const std::string rawFile = tempRaw.empty() ? FindTempRaw(directory) : tempRaw;

    const std::vector<std::uint8_t> imgBytes = ReadWholeFile(imgFile);
    const std::vector<long> size = ReadNumbers(std::string(imgBytes.begin(), imgBytes.end()));
    if (size.size() < 2) throw ToolError(imgFile, "damaged: no width and height in it");
    // Both sides must be 1 to 65535. Only the first two numbers count, and any after them are
    // ignored.
    if (size[0] <= 0 || size[1] <= 0 || size[0] > 65535 || size[1] > 65535) {
        throw ToolError(imgFile, "damaged: " + std::to_string(size[0]) + " by " +
                                     std::to_string(size[1]) + " is no picture size");
    }
    const int width = static_cast<int>(size[0]);
    const int height = static_cast<int>(size[1]);

    // A reuse takes 16 colours whatever the GIF had.
    const MemoryImage palette = ReadMemoryImage(pltFile, 48, "a palette of 16 colours");
    // A TEMP.RAW longer than width * height is accepted, and the resize below drops the extra
    // bytes.
    std::vector<std::uint8_t> raster = ReadWholeFile(rawFile);
    const std::size_t needed = static_cast<std::size_t>(width) * height;
    if (raster.size() < needed) {
        throw ToolError(rawFile, "short: " + std::to_string(raster.size()) + " bytes, the " +
                                     std::to_string(width) + "x" + std::to_string(height) +
                                     " picture of " + NameOf(imgFile) + " needs " +
                                     std::to_string(needed));
    }
    raster.resize(needed);
    // The palette is read as six-bit components: 48 bytes, three for each of the 16 colours.
    const ColourLookup lookup = ColourLookup::FromSixBit(pltFile, palette.data, 16);
    return lookup.Colourise(IndexedPicture{width, height, std::move(raster)}, rawFile);
}

}  // namespace tools
