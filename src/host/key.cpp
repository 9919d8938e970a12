/*
 * Turns a typed Unicode code point into the key the program receives.
 */
#include "host/key.h"

#include "host/cp437.h"

namespace host {

Key KeyForCharacter(char32_t cp) {
    const int ch = UnicodeToCp437(cp);
    return ch > 0 ? Key::Char(static_cast<std::uint8_t>(ch)) : Key::NoGlyph();
}

}  // namespace host
