// The six picture sizes of MVGASCRN.RAW, and telling them from a file's length.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tools {

struct PictureSize {
    int width = 0;
    int height = 0;
    std::uint64_t Bytes() const { return static_cast<std::uint64_t>(width) * height; }
    std::string Text() const { return std::to_string(width) + "x" + std::to_string(height); }
    bool operator==(const PictureSize&) const = default;
};

inline constexpr std::array<PictureSize, 6> RawSizes{
    {{320, 400}, {360, 480}, {640, 350}, {640, 400}, {640, 480}, {800, 600}}};

// "640x480" and the like; nothing when the text is not two positive numbers below 65536.
std::optional<PictureSize> ParsePictureSize(const std::string& text);

// The size whose picture is exactly `length` bytes long. Any other length is a ToolError
// naming `file` and the sizes it would fit as whole rows (an interrupted rendering leaves
// such a file), or all six sizes when it fits none.
PictureSize InferRawSize(const std::string& file, std::uint64_t length);
// A length other than that of a `size` picture is a ToolError.
void CheckRawLength(const std::string& file, std::uint64_t length, const PictureSize& size);

}  // namespace tools
