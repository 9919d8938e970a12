// Numbers as the program prints them.
#pragma once
#include <string>

namespace ui {

// Integer as printed to the screen: a leading blank when not negative (" 40", "-5").
std::string FormatNumber(long value);
// Integer as written to a text file: the same plus one trailing blank (" 160 ").
std::string FormatFileNumber(long value);
// Single-precision number: leading blank when not negative, at most 7 significant digits,
// exponent form beyond that (" 436768", " 6.723538E+07").
std::string FormatSingle(float value);
// Right-aligns value in a field of `width` characters ("###"); a number too wide for its
// field is shown whole with a leading '%'.
std::string FormatField(long value, int width);
// Whole number typed at a numeric prompt: leading blanks, optional sign, digits; anything
// else ends it (an empty or non-numeric entry reads as 0). Far too large values saturate.
long ParseWholeNumber(std::string_view text);

}  // namespace ui

namespace ui {
// A quotient rounded to the nearest integer, an exact half going to the even neighbour (the
// processor's own rounding, as lrint does it).
long long RoundHalfEvenWide(double value);
inline int RoundHalfEven(double value) {
    return static_cast<int>(RoundHalfEvenWide(value));
}
}  // namespace ui
