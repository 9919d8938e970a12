// The picture sizes of MVGASCRN.RAW, one for each rendering (formats/renderings.h), and telling
// them from a file's length.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/renderings.h"

namespace tools {

struct PictureSize {
    int width = 0;
    int height = 0;
    constexpr std::uint64_t Bytes() const { return static_cast<std::uint64_t>(width) * height; }
    std::string Text() const { return std::to_string(width) + "x" + std::to_string(height); }
    bool operator==(const PictureSize&) const = default;
};

inline constexpr std::array<PictureSize, formats::Renderings.size()> RawSizes = [] {
    std::array<PictureSize, formats::Renderings.size()> sizes{};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        sizes[i] = {formats::Renderings[i].Width, formats::Renderings[i].Height};
    }
    return sizes;
}();

// A raw file's length tells its size only while no two renderings have the same length.
constexpr bool RawLengthsDiffer() {
    for (std::size_t i = 0; i < RawSizes.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (RawSizes[i].Bytes() == RawSizes[j].Bytes()) return false;
        }
    }
    return true;
}
static_assert(RawLengthsDiffer(), "two renderings of one length cannot be told apart");

// "640x480" and the like; nothing when the text is not two positive numbers below 65536.
std::optional<PictureSize> ParsePictureSize(const std::string& text);

// The size whose picture is exactly `length` bytes long. Any other length is a ToolError
// naming `file` and the sizes it would fit as whole rows (an interrupted rendering leaves
// such a file), or all the sizes when it fits none.
PictureSize InferRawSize(const std::string& file, std::uint64_t length);
// A length other than that of a `size` picture is a ToolError.
// The sizes as a list for the reader: "320x400, 360x480, ... or 800x600".
std::string RawSizesText();
void CheckRawLength(const std::string& file, std::uint64_t length, const PictureSize& size);

}  // namespace tools
