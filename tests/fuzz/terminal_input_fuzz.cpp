// Whatever bytes a terminal sends, decoding takes every byte exactly once, never waits for more
// once told that no more are coming, and never reads past the end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/terminal/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < input.size()) {
        const std::string_view rest = input.substr(at);
        host::TerminalInput r = host::DecodeTerminalInput(rest, false);
        if (r.kind == host::TerminalInput::Kind::Incomplete) {
            if (r.length != 0) __builtin_trap();
            r = host::DecodeTerminalInput(rest, true);
            if (r.kind == host::TerminalInput::Kind::Incomplete) __builtin_trap();
        }
        if (r.length == 0 || r.length > rest.size()) __builtin_trap();
        at += r.length;
    }
    return 0;
}
