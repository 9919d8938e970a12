// Keys as the page reports them (a KeyboardEvent's key name and modifiers) turned into the
// keys the program reads: characters through code page 437, the rest as the PC's extended keys.
#pragma once
#include <optional>
#include <string_view>

#include "host/key.h"

namespace host {

struct PageModifiers {
    bool Ctrl = false;
    bool Shift = false;
    bool Alt = false;
};

// nullopt: the program has no use for the key (Tab, a modifier alone, a dead key, Alt with
// anything, Ctrl with anything but a letter), and the page leaves it to the browser.
std::optional<Key> KeyFromPage(std::string_view key, PageModifiers modifiers);

}  // namespace host
