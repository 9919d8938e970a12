/*
 * Derives lower-case PNG file names from picture paths, and tells whether a name ends in .png.
 * PartsOf drops any folder and splits the rest into a stem and an extension. PngNamesFor counts
 * how many pictures share each stem and adds the extension only where stems collide.
 */
#include "formats/png_names.h"

#include <algorithm>
#include <cctype>

namespace formats {

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct NameParts {
    std::string Stem;
    std::string Extension;  // without the dot, empty when none
};

NameParts PartsOf(const std::string& picture) {
    const std::size_t slash = picture.find_last_of('/');
    std::string name = slash == std::string::npos ? picture : picture.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A name with a leading dot, or with no dot at all, is all stem with no extension.
    if (dot == std::string::npos || dot == 0) return {Lower(name), ""};
    return {Lower(name.substr(0, dot)), Lower(name.substr(dot + 1))};
}

}  // namespace

bool IsPngName(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // The name must be longer than four characters, so ".png" alone fails while "a.PNG" passes.
    return last.size() > 4 && Lower(std::string(last.substr(last.size() - 4))) == ".png";
}

std::vector<std::string> PngNamesFor(const std::vector<std::string>& pictures) {
    std::vector<NameParts> parts;
    for (const std::string& picture : pictures) parts.push_back(PartsOf(picture));
    std::vector<std::string> names;
    for (const NameParts& each : parts) {
        // Each entry counts itself, so a stem is shared only when the count exceeds 1. For
        // PIC.BLD, PIC.RAW and LOGO.BLD this gives pic-bld.png, pic-raw.png and logo.png.
        const auto sameStem = std::count_if(
            parts.begin(), parts.end(), [&](const NameParts& p) { return p.Stem == each.Stem; });
        // A colliding picture without an extension keeps the bare stem: TEMP and TEMP.RAW give
        // temp.png and temp-raw.png.
        const bool withExtension = sameStem > 1 && !each.Extension.empty();
        names.push_back(each.Stem + (withExtension ? "-" + each.Extension : "") + ".png");
    }
    return names;
}

}  // namespace formats
