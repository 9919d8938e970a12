// A key as the program sees it: an ASCII character, or an extended key that reports
// a scan code as its second character (arrows, function keys, ...).
#pragma once
#include <cstdint>

namespace host {

struct Key {
    std::uint8_t Code = 0;
    bool Extended = false;

    static constexpr Key Char(std::uint8_t c) { return Key{c, false}; }
    static constexpr Key ExtendedScan(std::uint8_t scan) { return Key{scan, true}; }
    // A character typed that code page 437 has no glyph for: refused with a beep where text
    // is read, never turned into another character.
    static constexpr Key NoGlyph() { return Key{0, true}; }

    // True for the plain character c (an extended key never matches a character).
    constexpr bool Is(char c) const { return !Extended && Code == static_cast<std::uint8_t>(c); }
    constexpr bool IsExtended(std::uint8_t scan) const { return Extended && Code == scan; }
    // The key upper-cased as a one-key answer is compared; extended keys stay as they are.
    constexpr Key Upper() const {
        if (!Extended && Code >= 'a' && Code <= 'z')
            return Key{static_cast<std::uint8_t>(Code - 32), false};
        return *this;
    }
    friend constexpr bool operator==(Key, Key) = default;
};

namespace keys {
inline constexpr std::uint8_t Esc = 27;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
// Scan codes of the extended keys (the second character the PC keyboard reports).
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Insert = 82;
inline constexpr std::uint8_t Delete = 83;
inline constexpr std::uint8_t F1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
inline constexpr std::uint8_t ShiftTab = 15;
}  // namespace keys

// The key a typed character gives: its code-page-437 character, or Key::NoGlyph() when the code
// page has none for it.
Key KeyForCharacter(char32_t cp);

}  // namespace host
