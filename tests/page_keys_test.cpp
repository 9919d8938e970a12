#include "host/browser/page_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using host::Key;
using host::KeyFromPage;
using host::PageModifiers;

constexpr PageModifiers None{};
constexpr PageModifiers Ctrl{.Ctrl = true};
constexpr PageModifiers Shift{.Shift = true};
constexpr PageModifiers Alt{.Alt = true};

TEST(PageKeys, TheKeysOfThePageAreThoseOfThePc) {
    const struct {
        const char* key;
        PageModifiers modifiers;
        std::optional<Key> expected;
    } cases[] = {
        {"Enter", None, Key::Char(host::keys::Enter)},
        {"Escape", None, Key::Char(host::keys::Esc)},
        {"Backspace", None, Key::Char(host::keys::Backspace)},
        {"ArrowUp", None, Key::ExtendedScan(host::keys::Up)},
        {"ArrowRight", Shift, Key::ExtendedScan(host::keys::Right)},
        {"PageDown", None, Key::ExtendedScan(host::keys::PgDn)},
        {"Delete", None, Key::ExtendedScan(host::keys::Delete)},
        {"F1", None, Key::ExtendedScan(59)},
        {"F10", None, Key::ExtendedScan(68)},
        {"F12", None, Key::ExtendedScan(134)},
        // Characters as the layout and Shift made them, through code page 437.
        {"a", None, Key::Char('a')},
        {"Y", Shift, Key::Char('Y')},
        {" ", None, Key::Char(' ')},
        {"{", Shift, Key::Char('{')},
        {"\u00e9", None, Key::Char(130)},  // é
        {"\u00a3", None, Key::Char(156)},  // £
        {"\u20ac", None, Key::NoGlyph()},  // € has no glyph: refused, not replaced
        // Ctrl with a letter is its control character, whatever the case.
        {"c", Ctrl, Key::Char(3)},
        {"Z", PageModifiers{.Ctrl = true, .Shift = true}, Key::Char(26)},
        // Left to the browser: Tab (the focus moves on), modifiers alone, dead keys, Alt, Ctrl
        // with anything but a letter.
        {"Tab", None, std::nullopt},
        {"Tab", Shift, std::nullopt},
        {"Shift", Shift, std::nullopt},
        {"Dead", None, std::nullopt},
        {"Unidentified", None, std::nullopt},
        {"", None, std::nullopt},
        {"x", Alt, std::nullopt},
        {"ArrowLeft", Alt, std::nullopt},
        {"1", Ctrl, std::nullopt},
        {"\xff", None, std::nullopt},  // no UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyFromPage(c.key, c.modifiers), c.expected) << '"' << c.key << '"';
    }
}

}  // namespace
