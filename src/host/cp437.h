// Code page 437, the character set of the text screen.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// The Unicode code point shown for a code-page-437 byte (0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t ch);
// The code-page-437 byte for a code point, or -1 when the code page has none.
int UnicodeToCp437(char32_t cp);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace host
