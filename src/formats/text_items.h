// Reading back what the program wrote to its small text files.
#pragma once
#include <string>
#include <string_view>

namespace formats {

// The first item of a text file's content: leading blanks skipped, ending at a comma, a line
// end or the end of the content.
std::string FirstTextItem(std::string_view content);

}  // namespace formats
