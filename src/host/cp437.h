// Code page 437, the character set of the text screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The Unicode code point shown for a code-page-437 byte (0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t ch);
// The code-page-437 byte for a code point, or -1 when the code page has none.
int UnicodeToCp437(char32_t cp);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// The UTF-8 sequence at the start of a text (not empty). Ok: cp is its code point. Invalid: a
// byte that starts no sequence, or a sequence broken by a byte that does not continue it;
// length is what to pass over. CutShort: the text ends inside the sequence (more may come);
// length is all of the text.
struct Utf8Sequence {
    enum class Status { Ok, Invalid, CutShort };
    Status status = Status::Invalid;
    char32_t cp = 0;
    std::size_t length = 0;
};
Utf8Sequence DecodeUtf8(std::string_view text);

}  // namespace host
