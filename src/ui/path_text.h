// Directory and file names as the selection screens show and read them.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "host/machine.h"

namespace ui {

// ASCII letters upper-cased; other bytes as they are.
std::string UpperCased(std::string_view text);
// The text, or its last `width` characters when it is longer (the end of a path says most).
std::string_view TailToFit(std::string_view text, std::size_t width);
// Appends '/' unless the text already ends with it (an empty text included).
void EndWithSeparator(std::string& dir);
// Reads a line at the cursor; a typed '\' is read as '/'. `onFirstKey` as for
// Machine::ReadLine.
std::string ReadPathLine(host::Machine& m, const std::function<void()>& onFirstKey = {});
// Colour 15, columns 1-79 of the row blanked, the prompt at column 1, then a path line read
// right after it.
std::string AskPathLine(host::Machine& m, int row, std::string_view prompt);

}  // namespace ui
