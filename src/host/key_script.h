// Key scripts: the keys a headless run (or a type-ahead) presses, in order.
// Every character is that key; {Enter}, {Esc}, {Up}, ..., {F1}..{F10} are named keys,
// {{ is a literal '{', {idle N} holds the next key back for N polls that found nothing, and
// {await} holds it back from every poll: only a wait for a key (a prompt) takes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/key.h"

namespace host {

class KeyScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class KeyScript {
  public:
    struct Entry {
        host::Key Key;
        int IdlePolls = 0;     // polls that must find no key before this one is given
        bool Awaited = false;  // only a wait takes this key; polls never find it
    };

    KeyScript() = default;
    // The text is UTF-8, typed as the terminal types it: a character with a code-page-437
    // glyph is that key, one without is Key::NoGlyph(). Throws KeyScriptError naming the
    // position of a malformed {...} item or of a byte that is not UTF-8.
    static KeyScript Parse(std::string_view text);

    bool Empty() const { return next_ >= codes_.size(); }
    // A wait takes the next key at once, whatever idle count it carries.
    std::optional<Key> Take();
    // A poll finds no key while the next entry still has idle polls to wait or is awaited.
    std::optional<Key> Poll();
    // The keys of `more` not yet taken go after these.
    void Append(const KeyScript& more);
    void Append(KeyScript&& more);
    // The next entry as it stands (its idle polls still to wait), without taking it.
    std::optional<Entry> Next() const;
    // Memory the keys take: about a byte a key, so a script costs about the size of its text.
    std::size_t StoredBytes() const { return codes_.capacity(); }

  private:
    // The entry stored from `at`; returns where the next one starts.
    std::size_t Decode(std::size_t at, Entry& entry) const;
    void Encode(const Entry& entry);
    void DropTaken();

    // Entries one after another: a plain key is its own byte; Escape introduces an extended
    // key, an idle count, the await mark (both before the key they hold back) or a plain key of
    // the escape's own value.
    std::vector<std::uint8_t> codes_;
    std::size_t next_ = 0;  // the first entry not taken
    int idleSpent_ = 0;     // idle polls the entry at next_ has already waited
};

}  // namespace host
