// The bytes a terminal sends for keys, turned into PC keys: plain characters, control keys and
// the escape sequences of arrows, Home/End, PgUp/PgDn, Insert/Delete and function keys.
#pragma once
#include <cstddef>
#include <string_view>

#include "host/key.h"

namespace host {

struct TerminalInput {
    enum class Kind {
        Key,         // key holds a PC key
        Interrupt,   // Ctrl-C
        Ignored,     // bytes that mean no key (unknown sequences, characters without a CP437 form)
        Incomplete,  // more bytes are needed
    };
    Kind kind = Kind::Incomplete;
    Key key{};
    std::size_t length = 0;  // bytes taken; 0 when Incomplete
};

// Decodes the first key of bytes (not empty). A lone Esc, or the start of a sequence that may
// go on, is Incomplete unless final is set, meaning no more bytes came within the Esc timeout:
// then the Esc byte is the Esc key by itself and the bytes after it are read again as keys.
TerminalInput DecodeTerminalInput(std::string_view bytes, bool final);

}  // namespace host
