/*
 * Parses width-by-height text, and works out or checks a raw picture's size from a file length
 * against RawSizes, building messages that list the sizes. Since no two sizes share a length, an
 * exact length names at most one size.
 */
#include "raw_sizes.h"

#include <cctype>
#include <vector>

#include "tool_error.h"

namespace tools {

static std::optional<int> ParseDimension(const std::string& text) {
    // At most five digits keeps the value below 100000, so the int cannot overflow before the
    // range check.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value <= 0 || value > 65535) return std::nullopt;
    return value;
}

std::optional<PictureSize> ParsePictureSize(const std::string& text) {
    // The text is split at the first x or X, so '640x480x2' fails because '480x2' holds a
    // non-digit.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto width = ParseDimension(text.substr(0, x));
    const auto height = ParseDimension(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return PictureSize{*width, *height};
}

static std::string JoinSizes(const std::vector<PictureSize>& sizes) {
    std::string text;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) text += i + 1 == sizes.size() ? " or " : ", ";
        text += sizes[i].Text();
    }
    return text;
}

std::string RawSizesText() {
    return JoinSizes(std::vector<PictureSize>(RawSizes.begin(), RawSizes.end()));
}

static std::string SizesWithLengths() {
    std::string text;
    for (const PictureSize& size : RawSizes) {
        if (!text.empty()) text += ", ";
        text += size.Text() + " (" + std::to_string(size.Bytes()) + ")";
    }
    return text;
}

PictureSize InferRawSize(const std::string& file, std::uint64_t length) {
    std::vector<PictureSize> partial;
    for (const PictureSize& size : RawSizes) {
        if (length == size.Bytes()) return size;
        // A shorter length that is a whole number of rows is kept to name a likely interrupted
        // rendering, e.g. 64,000 bytes for a size 640 wide, which is 100 rows.
        if (length > 0 && length < size.Bytes() && length % size.width == 0) {
            partial.push_back(size);
        }
    }
    const std::string lengthText = std::to_string(length) + " bytes";
    // Zero bytes, lengths beyond every size and lengths that are no whole rows of any width end
    // here.
    if (partial.empty()) {
        throw ToolError(file, lengthText + " fits none of the picture sizes " + SizesWithLengths());
    }
    throw ToolError(file, lengthText + " is not a whole picture; as whole rows it fits " +
                              JoinSizes(partial) + " (an interrupted rendering?)");
}

void CheckRawLength(const std::string& file, std::uint64_t length, const PictureSize& size) {
    if (length == size.Bytes()) return;
    std::string text = std::to_string(length) + " bytes, but a " + size.Text() + " picture is " +
                       std::to_string(size.Bytes());
    for (const PictureSize& other : RawSizes) {
        // At most one other size can match, by the static_assert on distinct lengths.
        if (length == other.Bytes()) text += "; the length fits " + other.Text();
    }
    throw ToolError(file, text);
}

}  // namespace tools
