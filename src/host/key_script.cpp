/*
 * Parses key-script text into a compact byte stream and plays it back as keys. Parse gathers {idle
 * N} and {await} marks as pending and attaches them to the next key. Encode stores the marks and
 * the key together as one entry: idle and await prefixes behind an escape byte, then the key.
 * Decode reads one entry back. Take, Poll and Next all decode from next_, and idleSpent_ counts
 * the idle polls already spent on that entry. Append adds another script's untaken keys, first
 * discarding the consumed bytes once every entry here is taken.
 */
#include "host/key_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "host/cp437.h"

namespace host {
namespace {

// A summed idle count stops at this cap instead of overflowing an int.
constexpr int MaxIdle = 1'000'000'000;

// The stored form's escape byte and what follows it.
constexpr std::uint8_t Escape = 0xFF;
// The byte after Escape picks the item by these values, 0 to 3 in order; Decode switches on the
// same values.
enum Tag : std::uint8_t { EscapeItself, ExtendedKey, Idle, Await };

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Matches a lower-cased name. F1..F10 are computed from keys::F1: "f4" gives scan 59 + 3 = 62.
// "f", "f0", "f11" and "f1x" are all rejected.
std::optional<Key> NamedKey(const std::string& name) {
    static const std::array<std::pair<const char*, Key>, 12> KeyNames = {{
        {"enter", Key::Char(keys::Enter)},
        {"esc", Key::Char(keys::Esc)},
        {"tab", Key::Char(keys::Tab)},
        {"backspace", Key::Char(keys::Backspace)},
        {"up", Key::ExtendedScan(keys::Up)},
        {"down", Key::ExtendedScan(keys::Down)},
        {"left", Key::ExtendedScan(keys::Left)},
        {"right", Key::ExtendedScan(keys::Right)},
        {"home", Key::ExtendedScan(keys::Home)},
        {"end", Key::ExtendedScan(keys::End)},
        {"pgup", Key::ExtendedScan(keys::PgUp)},
        {"pgdn", Key::ExtendedScan(keys::PgDn)},
    }};
    for (const auto& [n, key] : KeyNames)
        if (name == n) return key;
    if (name.size() >= 2 && name[0] == 'f') {
        int n = 0;
        auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (ec == std::errc() && p == name.data() + name.size() && n >= 1 && n <= 10)
            return Key::ExtendedScan(static_cast<std::uint8_t>(keys::F1 + n - 1));
    }
    return std::nullopt;
}

// One UTF-8 character of the text from i, added as the key the keyboard would give for it;
// returns its length in bytes.
template <typename Add>
std::size_t TakeCharacter(std::string_view text, std::size_t i, Add&& add) {
    const Utf8Sequence seq = DecodeUtf8(text.substr(i));
    // A byte that begins no valid UTF-8 sequence stops the whole parse, and the error names its
    // 1-based position.
    if (seq.status != Utf8Sequence::Status::Ok)
        throw KeyScriptError("key script: byte " + std::to_string(i + 1) + " is not UTF-8 text");
    // ASCII code points are their own key without the code-page lookup; others go through
    // KeyForCharacter and may give NoGlyph.
    add(seq.cp < 0x80 ? Key::Char(static_cast<std::uint8_t>(seq.cp)) : KeyForCharacter(seq.cp));
    return seq.length;
}

}  // namespace

KeyScript KeyScript::Parse(std::string_view text) {
    KeyScript script;
    // Every key takes at most the bytes of its own text.
    script.codes_.reserve(text.size());
    // Marks seen since the last key gather here. add stores them with the key and resets them, so
    // marks at the end of the text with no key after them are dropped.
    int pendingIdle = 0;
    bool pendingAwait = false;
    auto add = [&](Key key) {
        script.Encode(Entry{key, pendingIdle, pendingAwait});
        pendingIdle = 0;
        pendingAwait = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') continue;  // line ends of a key file are layout, not keys
        if (c != '{') {
            // The -1 makes up for the loop's own ++i: a 3-byte character moves i by exactly 3.
            i += TakeCharacter(text, i, add) - 1;
            continue;
        }
        // A doubled brace is a literal '{'; a single one starts a named item that runs to the next
        // '}'.
        if (i + 1 < text.size() && text[i + 1] == '{') {
            add(Key::Char('{'));
            ++i;
            continue;
        }
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos)
            throw KeyScriptError("key script: '{' at position " + std::to_string(i + 1) +
                                 " is not closed");
        // Names match without regard to case, so {ENTER} and {Idle 5} work. Exactly one space must
        // follow "idle", because only those five bytes are skipped and from_chars takes no leading
        // blanks.
        const std::string name = Lower(text.substr(i + 1, close - i - 1));
        if (name.rfind("idle ", 0) == 0) {
            int n = 0;
            const char* first = name.data() + 5;
            const char* last = name.data() + name.size();
            auto [p, ec] = std::from_chars(first, last, n);
            // p != last rejects trailing text such as "5x". n < 0 catches {idle -3}, because
            // from_chars accepts a minus sign for int.
            if (ec != std::errc() || p != last || n < 0)
                throw KeyScriptError("key script: bad idle count in {" + name + "}");
            // Counts add up; a script cannot ask for more idle polls than an int holds.
            pendingIdle = n > MaxIdle - pendingIdle ? MaxIdle : pendingIdle + n;
        } else if (name == "await") {
            // Repeated {await} marks before one key collapse into one.
            pendingAwait = true;
        } else if (auto key = NamedKey(name)) {
            add(*key);
        } else {
            throw KeyScriptError("key script: unknown key {" + name + "}");
        }
        // Moves i onto the closing brace so the loop's ++i steps past it.
        i = close;
    }
    return script;
}

// An entry with idle 300, awaited, and extended key 72 is stored as FF 02 2C 01 00 00 FF 03 FF 01
// 48.
void KeyScript::Encode(const Entry& entry) {
    if (entry.IdlePolls > 0) {
        codes_.insert(codes_.end(), {Escape, Idle});
        // The idle count is written as four little-endian bytes.
        for (int shift = 0; shift < 32; shift += 8)
            codes_.push_back(static_cast<std::uint8_t>(entry.IdlePolls >> shift));
    }
    if (entry.Awaited) codes_.insert(codes_.end(), {Escape, Await});
    // Extended keys and a plain key equal to the escape byte need a prefix. Every other plain key
    // is one byte, which keeps StoredBytes near the text's size.
    if (entry.Key.Extended)
        codes_.insert(codes_.end(), {Escape, ExtendedKey, entry.Key.Code});
    else if (entry.Key.Code == Escape)
        codes_.insert(codes_.end(), {Escape, EscapeItself});
    else
        codes_.push_back(entry.Key.Code);
}

// Reads prefix items, each of which only sets a field and loops, until it reaches the key, which
// ends the entry. Callers check Empty first, since `at` is read without comparing to the size.
std::size_t KeyScript::Decode(std::size_t at, Entry& entry) const {
    // Fields with no prefix item keep Entry's defaults.
    entry = Entry{};
    for (;;) {
        const std::uint8_t code = codes_[at++];
        if (code != Escape) {
            entry.Key = Key::Char(code);
            return at;
        }
        switch (codes_[at++]) {
            case EscapeItself:
                entry.Key = Key::Char(Escape);
                return at;
            case ExtendedKey:
                entry.Key = Key::ExtendedScan(codes_[at++]);
                return at;
            case Idle:
                entry.IdlePolls = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    entry.IdlePolls |= codes_[at++] << shift;
                break;
            case Await:
                entry.Awaited = true;
                break;
        }
    }
}

// Reports the idle polls still to wait: an entry stored with 5, after 2 empty Polls, shows
// IdlePolls 3.
std::optional<KeyScript::Entry> KeyScript::Next() const {
    if (Empty()) return std::nullopt;
    Entry entry;
    Decode(next_, entry);
    entry.IdlePolls -= idleSpent_;
    return entry;
}

// A wait ignores the idle and await marks, and resets idle progress so the following entry starts
// fresh.
std::optional<Key> KeyScript::Take() {
    if (Empty()) return std::nullopt;
    Entry entry;
    next_ = Decode(next_, entry);
    idleSpent_ = 0;
    return entry.Key;
}

// Decodes without advancing, so an awaited or still-idle entry stays next. With idle 2, the first
// two polls return nothing and raise idleSpent_ to 1 and then 2; the third poll returns the key.
std::optional<Key> KeyScript::Poll() {
    if (Empty()) return std::nullopt;
    Entry entry;
    const std::size_t after = Decode(next_, entry);
    if (entry.Awaited) return std::nullopt;
    if (idleSpent_ < entry.IdlePolls) {
        ++idleSpent_;
        return std::nullopt;
    }
    next_ = after;
    idleSpent_ = 0;
    return entry.Key;
}

// Frees storage only once every entry has been taken; a partly read script keeps its bytes so
// next_ stays valid.
void KeyScript::DropTaken() {
    if (!Empty()) return;
    codes_.clear();
    next_ = 0;
    idleSpent_ = 0;
}

// Re-encodes the other script's next entry with its remaining idle count, then copies its later
// entries' bytes unchanged, so the other's progress on its first key carries over. An empty other
// script changes nothing.
void KeyScript::Append(const KeyScript& more) {
    const std::optional<Entry> first = more.Next();
    if (!first) return;
    DropTaken();
    // The first key keeps only the idle polls it has still to wait.
    Encode(*first);
    Entry ignored;
    const std::size_t rest = more.Decode(more.next_, ignored);
    codes_.insert(codes_.end(), more.codes_.begin() + static_cast<std::ptrdiff_t>(rest),
                  more.codes_.end());
}

void KeyScript::Append(KeyScript&& more) {
    DropTaken();
    // After DropTaken, being empty here means this script has no bytes left, so the other's
    // storage and position can move in unchanged.
    if (Empty()) {
        // Nothing of these is left: the other's keys are taken over whole, not copied.
        codes_ = std::move(more.codes_);
        next_ = more.next_;
        idleSpent_ = more.idleSpent_;
        // Leaves the other script empty with its counters at zero.
        more = KeyScript();
        return;
    }
    // Otherwise the remaining entries are copied after this script's untaken ones.
    Append(static_cast<const KeyScript&>(more));
}

}  // namespace host
