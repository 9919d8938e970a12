#include "host/key_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "host/cp437.h"

namespace host {
namespace {

constexpr int MaxIdle = 1'000'000'000;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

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
    if (seq.status != Utf8Sequence::Status::Ok)
        throw KeyScriptError("key script: byte " + std::to_string(i + 1) + " is not UTF-8 text");
    add(seq.cp < 0x80 ? Key::Char(static_cast<std::uint8_t>(seq.cp)) : KeyForCharacter(seq.cp));
    return seq.length;
}

}  // namespace

KeyScript KeyScript::Parse(std::string_view text) {
    KeyScript script;
    int pendingIdle = 0;
    bool pendingAwait = false;
    auto add = [&](Key key) {
        script.entries_.push_back(Entry{key, pendingIdle, pendingAwait});
        pendingIdle = 0;
        pendingAwait = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') continue;  // line ends of a key file are layout, not keys
        if (c != '{') {
            i += TakeCharacter(text, i, add) - 1;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            add(Key::Char('{'));
            ++i;
            continue;
        }
        const std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos)
            throw KeyScriptError("key script: '{' at position " + std::to_string(i + 1) +
                                 " is not closed");
        const std::string name = Lower(text.substr(i + 1, close - i - 1));
        if (name.rfind("idle ", 0) == 0) {
            int n = 0;
            const char* first = name.data() + 5;
            const char* last = name.data() + name.size();
            auto [p, ec] = std::from_chars(first, last, n);
            if (ec != std::errc() || p != last || n < 0)
                throw KeyScriptError("key script: bad idle count in {" + name + "}");
            // Counts add up; a script cannot ask for more idle polls than an int holds.
            pendingIdle = n > MaxIdle - pendingIdle ? MaxIdle : pendingIdle + n;
        } else if (name == "await") {
            pendingAwait = true;
        } else if (auto key = NamedKey(name)) {
            add(*key);
        } else {
            throw KeyScriptError("key script: unknown key {" + name + "}");
        }
        i = close;
    }
    return script;
}

std::optional<Key> KeyScript::Take() {
    if (Empty()) return std::nullopt;
    return entries_[next_++].Key;
}

std::optional<Key> KeyScript::Poll() {
    if (Empty()) return std::nullopt;
    Entry& entry = entries_[next_];
    if (entry.Awaited) return std::nullopt;
    if (entry.IdlePolls > 0) {
        --entry.IdlePolls;
        return std::nullopt;
    }
    ++next_;
    return entry.Key;
}

void KeyScript::Append(const KeyScript& more) {
    entries_.insert(entries_.end(), more.entries_.begin() + static_cast<std::ptrdiff_t>(more.next_),
                    more.entries_.end());
}

}  // namespace host
