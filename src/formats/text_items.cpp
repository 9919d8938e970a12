/*
 * Returns the first item of a small text file's content, cut at a comma or line end after any
 * leading spaces are skipped.
 */
#include "formats/text_items.h"

namespace formats {

std::string FirstTextItem(std::string_view content) {
    std::size_t i = 0;
    while (i < content.size() && content[i] == ' ') ++i;
    // Only spaces are skipped, not tabs. Without a separator the item runs to the end, and empty
    // or all-blank content gives an empty string.
    const std::size_t end = content.find_first_of(",\r\n", i);
    return std::string(
        content.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
}

}  // namespace formats
