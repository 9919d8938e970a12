/*
 * Paths as the selection screens show and read them: upper-cased and cut to their end for display,
 * directories ended with '/', and typed lines with '\' turned into '/'. AskPathLine combines
 * PrintAt and ReadPathLine.
 */
#include "ui/path_text.h"

#include <algorithm>

#include "ui/text_screen.h"

namespace ui {

std::string UpperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string_view TailToFit(std::string_view text, std::size_t width) {
    // With width 4, "/A/BCD/" keeps "BCD/".
    return text.size() <= width ? text : text.substr(text.size() - width);
}

void EndWithSeparator(std::string& dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
}

std::string ReadPathLine(host::Machine& m, const std::function<void()>& onFirstKey) {
    std::string line = m.ReadLine(onFirstKey);
    std::replace(line.begin(), line.end(), '\\', '/');
    return line;
}

std::string AskPathLine(host::Machine& m, int row, std::string_view prompt) {
    m.SetColour(15);
    PrintAt(m, row, 1, std::string(79, ' '));
    PrintAt(m, row, 1, prompt);
    return ReadPathLine(m);
}

}  // namespace ui
