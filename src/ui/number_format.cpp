/*
 * Integers and single-precision values formatted as the program prints them, typed whole numbers
 * read back, and halves rounded to even. FormatFileNumber builds on FormatNumber; the other
 * functions stand alone.
 */
#include "ui/number_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui {

std::string FormatNumber(long value) {
    return (value < 0 ? "" : " ") + std::to_string(value);
}

std::string FormatFileNumber(long value) {
    return FormatNumber(value) + " ";
}

std::string FormatSingle(float value) {
    // Negative zero also compares equal here, so it prints " 0" without a minus.
    if (value == 0.0f) return " 0";
    const std::string sign = value < 0 ? "-" : " ";
    // Seven significant digits, as a single-precision number prints.
    char buf[32];
    // "%.6e" gives "d.dddddde+XX": buf[0] and buf[2..7] are the seven digits and the signed
    // exponent starts at buf[9]. For 436768 that is "4.367680e+05": digits "4367680", exponent 5,
    // then "436768" once the trailing zero goes.
    std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(value)));
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, buf + 8);
    const int exponent = std::atoi(buf + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string body;
    // Seven or more integer digits, or a value below 1E-07, takes the exponent form: 6.723538e+07
    // becomes "6.723538E+07".
    if (exponent >= 7 || exponent < -7) {
        body = digits.substr(0, 1);
        if (digits.size() > 1) body += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        body += exp;
    } else if (exponent >= 0) {
        if (static_cast<int>(digits.size()) <= exponent + 1) {
            body = digits + std::string(exponent + 1 - digits.size(), '0');
        } else {
            body = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
        }
    } else {
        // Below 1 there is no leading zero: 0.00123 has exponent -3, giving ".00123".
        body = "." + std::string(-exponent - 1, '0') + digits;
    }
    return sign + body;
}

std::string FormatField(long value, int width) {
    std::string text = std::to_string(value);
    // A '-' counts toward the width: FormatField(1234, 3) gives "%1234".
    if (static_cast<int>(text.size()) > width) return "%" + text;
    return std::string(width - text.size(), ' ') + text;
}

long ParseWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // A sign with no digits after it reads as 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Each step is capped at 1000000000, so a longer run of digits reads as that cap, negated
        // after a '-'.
        value = std::min(value * 10 + (text[i] - '0'), 1000000000L);
    }
    return negative ? -value : value;
}

}  // namespace ui

namespace ui {
long long RoundHalfEvenWide(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    auto n = static_cast<long long>(floor);
    // diff is in [0, 1): 2.5 stays 2, 3.5 becomes 4, and -2.5 has floor -3, whose remainder -1 is
    // nonzero, giving -2.
    if (diff > 0.5 || (diff == 0.5 && (n % 2 != 0))) ++n;
    return n;
}
}  // namespace ui
