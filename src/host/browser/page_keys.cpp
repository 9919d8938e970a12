#include "host/browser/page_keys.h"

#include <array>
#include <cstdint>

#include "host/cp437.h"

namespace host {

namespace {

struct NamedKey {
    std::string_view Name;
    Key Plain;
};

// The key names of the page's keyboard events that the program knows.
// Tab is not one of them: the program reads no Tab, and on a page it moves the focus on, so the
// screen never traps a person who uses the keyboard alone.
constexpr std::array<NamedKey, 23> NamedKeys{{
    {"Enter", Key::Char(keys::Enter)},
    {"Escape", Key::Char(keys::Esc)},
    {"Backspace", Key::Char(keys::Backspace)},
    {"ArrowUp", Key::ExtendedScan(keys::Up)},
    {"ArrowDown", Key::ExtendedScan(keys::Down)},
    {"ArrowLeft", Key::ExtendedScan(keys::Left)},
    {"ArrowRight", Key::ExtendedScan(keys::Right)},
    {"Home", Key::ExtendedScan(keys::Home)},
    {"End", Key::ExtendedScan(keys::End)},
    {"PageUp", Key::ExtendedScan(keys::PgUp)},
    {"PageDown", Key::ExtendedScan(keys::PgDn)},
    {"Insert", Key::ExtendedScan(keys::Insert)},
    {"Delete", Key::ExtendedScan(keys::Delete)},
    {"F1", Key::ExtendedScan(keys::F1)},
    {"F2", Key::ExtendedScan(keys::F1 + 1)},
    {"F3", Key::ExtendedScan(keys::F1 + 2)},
    {"F4", Key::ExtendedScan(keys::F1 + 3)},
    {"F5", Key::ExtendedScan(keys::F1 + 4)},
    {"F6", Key::ExtendedScan(keys::F1 + 5)},
    {"F7", Key::ExtendedScan(keys::F1 + 6)},
    {"F8", Key::ExtendedScan(keys::F1 + 7)},
    {"F9", Key::ExtendedScan(keys::F1 + 8)},
    {"F10", Key::ExtendedScan(keys::F1 + 9)},
}};

// F11 and F12 as the PC reports them.
constexpr std::uint8_t F11Scan = 133;
constexpr std::uint8_t F12Scan = 134;

}  // namespace

std::optional<Key> KeyFromPage(std::string_view key, PageModifiers modifiers) {
    if (modifiers.Alt) return std::nullopt;
    if (key == "F11") return Key::ExtendedScan(F11Scan);
    if (key == "F12") return Key::ExtendedScan(F12Scan);
    for (const NamedKey& named : NamedKeys) {
        if (named.Name == key) return named.Plain;
    }
    // A character is a single code point; longer names are keys the program has no use for.
    const Utf8Sequence sequence = DecodeUtf8(key);
    if (key.empty() || sequence.status != Utf8Sequence::Status::Ok ||
        sequence.length != key.size()) {
        return std::nullopt;
    }
    char32_t cp = sequence.cp;
    // Ctrl with a letter gives its control character, as on a PC.
    if (modifiers.Ctrl) {
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        if (cp >= 'a' && cp <= 'z') return Key::Char(static_cast<std::uint8_t>(cp - 'a' + 1));
        return std::nullopt;
    }
    const int ch = UnicodeToCp437(cp);
    return ch > 0 ? Key::Char(static_cast<std::uint8_t>(ch)) : Key::NoGlyph();
}

}  // namespace host
