#include "host/terminal/terminal_keys.h"

#include "host/cp437.h"

namespace host {

namespace {

using Kind = TerminalInput::Kind;

constexpr char Esc = '\x1b';
// Longer CSI sequences are not keys; they are dropped rather than buffered without end.
constexpr std::size_t MaxSequence = 32;

TerminalInput MakeKey(Key key, std::size_t length) {
    return {Kind::Key, key, length};
}
TerminalInput Ignore(std::size_t length) {
    return {Kind::Ignored, Key{}, length};
}
TerminalInput Extended(std::uint8_t scan, std::size_t length) {
    return MakeKey(Key::ExtendedScan(scan), length);
}

// Cursor and function keys named by the final letter of ESC [ or ESC O sequences.
std::uint8_t LetterKey(char c) {
    switch (c) {
        case 'A':
            return keys::Up;
        case 'B':
            return keys::Down;
        case 'C':
            return keys::Right;
        case 'D':
            return keys::Left;
        case 'H':
            return keys::Home;
        case 'F':
            return keys::End;
        case 'P':
            return keys::F1;
        case 'Q':
            return keys::F1 + 1;
        case 'R':
            return keys::F1 + 2;
        case 'S':
            return keys::F1 + 3;
        case 'Z':
            return keys::ShiftTab;
        default:
            return 0;
    }
}

// ESC [ n ~ keys.
std::uint8_t TildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return keys::Home;
        case 2:
            return keys::Insert;
        case 3:
            return keys::Delete;
        case 4:
        case 8:
            return keys::End;
        case 5:
            return keys::PgUp;
        case 6:
            return keys::PgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<std::uint8_t>(keys::F1 + n - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<std::uint8_t>(keys::F1 + n - 12);
        case 23:
            return keys::F11;
        case 24:
            return keys::F12;
        default:
            return 0;
    }
}

// ESC O x: cursor keys in application mode, F1-F4, and the keypad in application mode.
TerminalInput DecodeSs3(char c) {
    if (std::uint8_t scan = LetterKey(c); scan != 0) return Extended(scan, 3);
    if (c == 'M') return MakeKey(Key::Char(keys::Enter), 3);
    if (c >= 'j' && c <= 'y') {
        static constexpr char keypad[] = "*+,-./0123456789";
        return MakeKey(Key::Char(static_cast<std::uint8_t>(keypad[c - 'j'])), 3);
    }
    return Ignore(3);
}

TerminalInput DecodeCsi(std::string_view bytes) {
    // bytes starts with ESC [. The Linux console sends F1-F5 as ESC [ [ A..E.
    if (bytes.size() >= 3 && bytes[2] == '[') {
        if (bytes.size() < 4) return TerminalInput{};
        const char c = bytes[3];
        if (c >= 'A' && c <= 'E') return Extended(static_cast<std::uint8_t>(keys::F1 + c - 'A'), 4);
        return Ignore(4);
    }
    int first = -1;  // the first numeric parameter; modifiers after ';' do not change the key
    bool inFirst = true;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7e) {
            if (c == '~') {
                const std::uint8_t scan = TildeKey(first);
                return scan != 0 ? Extended(scan, i + 1) : Ignore(i + 1);
            }
            const std::uint8_t scan = LetterKey(static_cast<char>(c));
            // ESC [ 1 ; 5 P is a modified F1; a bare ESC [ P is the same key.
            return scan != 0 && (first <= 1) ? Extended(scan, i + 1) : Ignore(i + 1);
        }
        if (c < 0x20 || c > 0x3f || i + 1 >= MaxSequence) return Ignore(i + 1);
        if (c == ';') {
            inFirst = false;
        } else if (c >= '0' && c <= '9' && inFirst) {
            first = (first < 0 ? 0 : first) * 10 + (c - '0');
            if (first > 999) first = 999;
        }
    }
    return TerminalInput{};
}

TerminalInput DecodeUtf8Key(std::string_view bytes, bool final) {
    const Utf8Sequence seq = DecodeUtf8(bytes);
    switch (seq.status) {
        case Utf8Sequence::Status::Invalid:
            return Ignore(seq.length);
        case Utf8Sequence::Status::CutShort:
            return final ? Ignore(seq.length) : TerminalInput{};
        case Utf8Sequence::Status::Ok:
            break;
    }
    return MakeKey(KeyForCharacter(seq.cp), seq.length);
}

}  // namespace

TerminalInput DecodeTerminalInput(std::string_view bytes, bool final) {
    if (bytes.empty()) return TerminalInput{};
    const auto c = static_cast<unsigned char>(bytes[0]);
    if (c == Esc) {
        const TerminalInput escKey = MakeKey(Key::Char(keys::Esc), 1);
        if (bytes.size() == 1) return final ? escKey : TerminalInput{};
        TerminalInput result;
        if (bytes[1] == '[') {
            result = DecodeCsi(bytes);
        } else if (bytes[1] == 'O') {
            if (bytes.size() < 3) return final ? escKey : TerminalInput{};
            result = DecodeSs3(bytes[2]);
        } else {
            // Esc followed by anything else (Alt+key, or two keys typed together): Esc first.
            return escKey;
        }
        // A sequence cut short by the timeout was a lone Esc after all.
        if (result.kind == Kind::Incomplete && final) return escKey;
        return result;
    }
    switch (c) {
        case 0x03:
            return {Kind::Interrupt, Key{}, 1};
        case '\r':
        case '\n':
            return MakeKey(Key::Char(keys::Enter), 1);
        case 0x7f:
        case 0x08:
            return MakeKey(Key::Char(keys::Backspace), 1);
        case 0x00:
            return Ignore(1);
        default:
            break;
    }
    if (c < 0x80) return MakeKey(Key::Char(c), 1);
    return DecodeUtf8Key(bytes, final);
}

}  // namespace host
