/*
 * Checks host::DecodeTerminalInput, which takes the bytes read so far from a terminal and a flag
 * saying the wait for more is over, and returns the kind of the first input, its key and how many
 * bytes it used. One table covers control keys, cursor, editing and function-key sequences in
 * several terminals' forms, keypad keys, ignored reports, cut sequences and UTF-8 mapped to code
 * page characters. Another test walks a stream through the decoder by each result's length, as a
 * caller would, and the last checks that an escape sequence that never ends is dropped.
 */
#include "host/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Key;
using host::TerminalInput;
using Kind = TerminalInput::Kind;
namespace keys = host::keys;

// One row of the table: the bytes, whether the wait for more bytes is over (final), and the kind,
// key and byte count expected; key is compared only when kind is Key, so the other rows hold
// Key{}.
struct Case {
    const char* name;
    std::string bytes;
    bool final;
    Kind kind;
    Key key;
    std::size_t length;
};

// Casting through std::uint8_t keeps a byte above 0x7f from becoming a negative code where char is
// signed.
Key Ch(char c) {
    return Key::Char(static_cast<std::uint8_t>(c));
}
Key Ext(std::uint8_t scan) {
    return Key::ExtendedScan(scan);
}
// Function keys by number from keys::F1, so F(10) is keys::F1 + 9; the table relies on F1 to F10
// having consecutive codes.
std::uint8_t F(int n) {
    return static_cast<std::uint8_t>(keys::F1 + n - 1);
}

// The length is how much of the input the first key uses: "Qx" uses 1 byte, while ctrl-up uses all
// 6 bytes and decodes to the plain key. Every Incomplete row uses 0 bytes, so the caller keeps
// them and waits; once final is true, the same lone escape gives Esc of length 1, leaving the rest
// to decode on its own, and a cut UTF-8 character is ignored with both its bytes.
TEST(TerminalKeys, DecodesTheFirstKeyOfTheInput) {
    const Case cases[] = {
        {"letter", "a", false, Kind::Key, Ch('a'), 1},
        {"capital then more", "Qx", false, Kind::Key, Ch('Q'), 1},
        {"plus", "+", false, Kind::Key, Ch('+'), 1},
        {"minus", "-", false, Kind::Key, Ch('-'), 1},
        {"space", " ", false, Kind::Key, Ch(' '), 1},
        {"carriage return", "\r", false, Kind::Key, Ch(keys::Enter), 1},
        {"line feed", "\n", false, Kind::Key, Ch(keys::Enter), 1},
        {"delete as backspace", "\x7f", false, Kind::Key, Ch(keys::Backspace), 1},
        {"ctrl-h as backspace", "\x08", false, Kind::Key, Ch(keys::Backspace), 1},
        {"tab", "\t", false, Kind::Key, Ch(keys::Tab), 1},
        {"ctrl-c", "\x03", false, Kind::Interrupt, Key{}, 1},
        {"nul", std::string(1, '\0'), false, Kind::Ignored, Key{}, 1},

        {"up", "\x1b[A", false, Kind::Key, Ext(keys::Up), 3},
        {"down", "\x1b[B", false, Kind::Key, Ext(keys::Down), 3},
        {"right", "\x1b[C", false, Kind::Key, Ext(keys::Right), 3},
        {"left", "\x1b[D", false, Kind::Key, Ext(keys::Left), 3},
        {"up, application mode", "\x1bOA", false, Kind::Key, Ext(keys::Up), 3},
        {"left, application mode", "\x1bOD", false, Kind::Key, Ext(keys::Left), 3},
        {"ctrl-up", "\x1b[1;5A", false, Kind::Key, Ext(keys::Up), 6},
        {"home", "\x1b[H", false, Kind::Key, Ext(keys::Home), 3},
        {"end", "\x1b[F", false, Kind::Key, Ext(keys::End), 3},
        {"home, application mode", "\x1bOH", false, Kind::Key, Ext(keys::Home), 3},
        {"home, vt", "\x1b[1~", false, Kind::Key, Ext(keys::Home), 4},
        {"home, rxvt", "\x1b[7~", false, Kind::Key, Ext(keys::Home), 4},
        {"end, vt", "\x1b[4~", false, Kind::Key, Ext(keys::End), 4},
        {"end, rxvt", "\x1b[8~", false, Kind::Key, Ext(keys::End), 4},
        {"insert", "\x1b[2~", false, Kind::Key, Ext(keys::Insert), 4},
        {"delete", "\x1b[3~", false, Kind::Key, Ext(keys::Delete), 4},
        {"page up", "\x1b[5~", false, Kind::Key, Ext(keys::PgUp), 4},
        {"page down", "\x1b[6~", false, Kind::Key, Ext(keys::PgDn), 4},
        {"shift page down", "\x1b[6;2~", false, Kind::Key, Ext(keys::PgDn), 6},

        {"F1 xterm", "\x1bOP", false, Kind::Key, Ext(F(1)), 3},
        {"F4 xterm", "\x1bOS", false, Kind::Key, Ext(F(4)), 3},
        {"F1 vt", "\x1b[11~", false, Kind::Key, Ext(F(1)), 5},
        {"F5", "\x1b[15~", false, Kind::Key, Ext(F(5)), 5},
        {"F6", "\x1b[17~", false, Kind::Key, Ext(F(6)), 5},
        {"F10", "\x1b[21~", false, Kind::Key, Ext(F(10)), 5},
        {"F1 linux console", "\x1b[[A", false, Kind::Key, Ext(F(1)), 4},
        {"F5 linux console", "\x1b[[E", false, Kind::Key, Ext(F(5)), 4},
        {"ctrl-F1", "\x1b[1;5P", false, Kind::Key, Ext(F(1)), 6},

        {"keypad enter", "\x1bOM", false, Kind::Key, Ch(keys::Enter), 3},
        {"keypad plus", "\x1bOk", false, Kind::Key, Ch('+'), 3},
        {"keypad minus", "\x1bOm", false, Kind::Key, Ch('-'), 3},
        {"keypad 7", "\x1bOw", false, Kind::Key, Ch('7'), 3},

        {"unknown tilde key", "\x1b[99~", false, Kind::Ignored, Key{}, 5},
        {"focus report", "\x1b[I", false, Kind::Ignored, Key{}, 3},
        {"cursor position report", "\x1b[12;40R", false, Kind::Ignored, Key{}, 8},

        {"lone esc, more may come", "\x1b", false, Kind::Incomplete, Key{}, 0},
        {"lone esc after the timeout", "\x1b", true, Kind::Key, Ch(keys::Esc), 1},
        {"cut sequence, more may come", "\x1b[1;5", false, Kind::Incomplete, Key{}, 0},
        {"cut sequence after the timeout", "\x1b[", true, Kind::Key, Ch(keys::Esc), 1},
        {"cut ss3 after the timeout", "\x1bO", true, Kind::Key, Ch(keys::Esc), 1},
        {"esc esc", "\x1b\x1b[A", false, Kind::Key, Ch(keys::Esc), 1},
        {"esc then a letter", "\x1bq", false, Kind::Key, Ch(keys::Esc), 1},

        {"utf-8 to cp437", "\xc3\xa9", false, Kind::Key, Key::Char(0x82), 2},          // é
        {"utf-8 block", "\xe2\x96\x88", false, Kind::Key, Key::Char(0xdb), 3},         // █
        {"utf-8 outside cp437", "\xe2\x82\xac", false, Kind::Key, Key::NoGlyph(), 3},  // €
        {"utf-8 cut, more may come", "\xe2\x96", false, Kind::Incomplete, Key{}, 0},
        {"utf-8 cut after the timeout", "\xe2\x96", true, Kind::Ignored, Key{}, 2},
        {"stray continuation byte", "\x88z", false, Kind::Ignored, Key{}, 1},
        {"bad continuation", "\xc3z", false, Kind::Ignored, Key{}, 1},
    };
    for (const Case& c : cases) {
        const TerminalInput got = host::DecodeTerminalInput(c.bytes, c.final);
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_EQ(got.length, c.length) << c.name;
        if (c.kind == Kind::Key) {
            EXPECT_EQ(got.key, c.key)
                << c.name << ": code " << int(got.key.Code) << " extended " << got.key.Extended;
        }
    }
}

// Decoding a whole input stream the way the backend does must give every key once.
TEST(TerminalKeys, StreamOfKeysDecodesInOrder) {
    // The input ends in a lone escape, which with final true decodes as Esc instead of waiting,
    // and the two down-arrow sequences sit back to back so neither may swallow the other.
    const std::string input = "y\x1b[B\x1b[B\r\x1bOk\x1b[6~\x1b";
    std::vector<Key> got;
    std::size_t at = 0;
    while (at < input.size()) {
        const TerminalInput r = host::DecodeTerminalInput(std::string_view(input).substr(at), true);
        // Each step must make progress: an Incomplete or zero-length result would leave at
        // unchanged and loop forever.
        ASSERT_NE(r.kind, Kind::Incomplete);
        ASSERT_GT(r.length, 0u);
        if (r.kind == Kind::Key) got.push_back(r.key);
        at += r.length;
    }
    const std::vector<Key> want = {Ch('y'), Ext(keys::Down), Ext(keys::Down), Ch(keys::Enter),
                                   Ch('+'), Ext(keys::PgDn), Ch(keys::Esc)};
    EXPECT_EQ(got, want);
}

// With final false, a decoder that waited for a final byte would report Incomplete forever on this
// growing parameter list. The result must be Ignored instead, using more than the two opening
// bytes and at most the whole input, so the caller drops them and moves on.
TEST(TerminalKeys, EndlessSequenceIsDroppedNotBufferedForever) {
    std::string input = "\x1b[";
    input += std::string(100, '1');
    const TerminalInput r = host::DecodeTerminalInput(input, false);
    EXPECT_EQ(r.kind, Kind::Ignored);
    EXPECT_GT(r.length, 2u);
    EXPECT_LE(r.length, input.size());
}

}  // namespace
