#include "host/key_script.h"

#include <gtest/gtest.h>

namespace {

using host::Key;
using host::KeyScript;

TEST(KeyScript, CharactersAndNamedKeys) {
    auto script = KeyScript::Parse("a {Enter}{esc}{Up}{F10}{{}{pgdn}");
    const Key expected[] = {Key::Char('a'), Key::Char(' '),        Key::Char(13),
                            Key::Char(27),  Key::ExtendedScan(72), Key::ExtendedScan(68),
                            Key::Char('{'), Key::Char('}'),        Key::ExtendedScan(81)};
    for (const Key& k : expected) EXPECT_EQ(script.Take(), k);
    EXPECT_TRUE(script.Empty());
    EXPECT_EQ(script.Take(), std::nullopt);
}

TEST(KeyScript, LineEndsOfAKeyFileAreNotKeys) {
    auto script = KeyScript::Parse("Q\r\ny\n");
    EXPECT_EQ(script.Take(), Key::Char('Q'));
    EXPECT_EQ(script.Take(), Key::Char('y'));
    EXPECT_TRUE(script.Empty());
}

TEST(KeyScript, IdleHoldsKeyBackForPollsButNotForWaits) {
    auto polled = KeyScript::Parse("{idle 2}{Esc}");
    EXPECT_EQ(polled.Poll(), std::nullopt);
    EXPECT_EQ(polled.Poll(), std::nullopt);
    EXPECT_EQ(polled.Poll(), Key::Char(27));
    auto waited = KeyScript::Parse("{idle 5}x");
    EXPECT_EQ(waited.Take(), Key::Char('x'));
}

// Idle counts in a row add up, and belong to the key after them only.
TEST(KeyScript, IdleCountsAddUpForTheNextKey) {
    struct Case {
        const char* text;
        int emptyPolls;  // before the first key
        int laterEmptyPolls;
    };
    const Case cases[] = {
        {"{idle 2}{idle 3}ab", 5, 0},
        {"{idle 0}{idle 1}ab", 1, 0},
        {"{idle 2}a{idle 3}b", 2, 3},
        {"{IDLE 4}{idle 0}a{idle 1}{idle 1}b", 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto script = KeyScript::Parse(c.text);
        for (int i = 0; i < c.emptyPolls; ++i) ASSERT_EQ(script.Poll(), std::nullopt) << i;
        EXPECT_EQ(script.Poll(), Key::Char('a'));
        for (int i = 0; i < c.laterEmptyPolls; ++i) ASSERT_EQ(script.Poll(), std::nullopt) << i;
        EXPECT_EQ(script.Poll(), Key::Char('b'));
        EXPECT_TRUE(script.Empty());
    }
}

TEST(KeyScript, AwaitHoldsKeyBackFromEveryPollUntilAWait) {
    auto script = KeyScript::Parse("{await}{Esc}{idle 1}{AWAIT}y");
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(script.Poll(), std::nullopt) << i;
    EXPECT_EQ(script.Take(), Key::Char(27));
    // Idle polls do not free an awaited key either.
    EXPECT_EQ(script.Poll(), std::nullopt);
    EXPECT_EQ(script.Poll(), std::nullopt);
    EXPECT_EQ(script.Take(), Key::Char('y'));
    EXPECT_TRUE(script.Empty());
    // Only the key right after {await} waits; the one after it is polled as usual.
    auto once = KeyScript::Parse("{await}ab");
    EXPECT_EQ(once.Poll(), std::nullopt);
    EXPECT_EQ(once.Take(), Key::Char('a'));
    EXPECT_EQ(once.Poll(), Key::Char('b'));
}

TEST(KeyScript, HugeIdleCountsSaturate) {
    auto script = KeyScript::Parse("{idle 2000000000}{idle 2000000000}x");
    ASSERT_TRUE(script.Next().has_value());
    EXPECT_EQ(script.Next()->IdlePolls, 1000000000);
    EXPECT_EQ(script.Take(), Key::Char('x'));
    EXPECT_TRUE(script.Empty());
}

// Every kind of key comes back as it went in, the stored form's own escape byte (0xFF, the
// non-breaking space of code page 437) and keys without a glyph included.
TEST(KeyScript, EveryKindOfKeyComesBackAsTyped) {
    auto script = KeyScript::Parse(
        "\xC2\xA0"      // U+00A0: code page 437's 0xFF
        "\xC3\xA9"      // é: 0x82
        "\xE2\x82\xAC"  // €: no glyph
        "{F1}{Home}\x01{{{await}{idle 70000}z");
    const Key expected[] = {Key::Char(0xFF),       Key::Char(0x82),       Key::NoGlyph(),
                            Key::ExtendedScan(59), Key::ExtendedScan(71), Key::Char(1),
                            Key::Char('{'),        Key::Char('z')};
    for (const Key& key : expected) {
        const auto next = script.Next();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->Key, key);
        EXPECT_EQ(next->IdlePolls, key == Key::Char('z') ? 70000 : 0);
        EXPECT_EQ(next->Awaited, key == Key::Char('z'));
        EXPECT_EQ(script.Take(), key);
    }
    EXPECT_TRUE(script.Empty());
}

// A key script costs about its own size, not a record per key: a file at the 16 MiB the
// options take would otherwise need hundreds of megabytes.
TEST(KeyScript, IsStoredInAboutItsOwnSize) {
    const std::string typed = std::string(1 << 20, 'n') + "{Enter}{F10}{idle 5}x";
    for (const std::string& t : {std::string(1 << 20, 'n'), typed}) {
        const KeyScript script = KeyScript::Parse(t);
        EXPECT_LE(script.StoredBytes(), t.size());
        EXPECT_GE(script.StoredBytes(), std::size_t{1} << 20);
    }
}

// Keys typed ahead on top of a script go after it; a key partly waited for keeps only the polls
// it still has to wait, and a script handed over whole is not copied.
TEST(KeyScript, AppendedKeysFollowAndKeepTheirWaits) {
    KeyScript typed = KeyScript::Parse("a{idle 3}b");
    EXPECT_EQ(typed.Poll(), Key::Char('a'));
    EXPECT_EQ(typed.Poll(), std::nullopt);  // b has two polls left to wait

    KeyScript held;
    held.Append(typed);
    EXPECT_EQ(held.Poll(), std::nullopt);
    EXPECT_EQ(held.Poll(), std::nullopt);
    EXPECT_EQ(held.Poll(), Key::Char('b'));
    EXPECT_TRUE(held.Empty());

    held.Append(KeyScript::Parse("{await}c"));
    held.Append(KeyScript::Parse("d"));
    EXPECT_EQ(held.Poll(), std::nullopt);
    EXPECT_EQ(held.Take(), Key::Char('c'));
    EXPECT_EQ(held.Poll(), Key::Char('d'));

    KeyScript big = KeyScript::Parse(std::string(4096, 'e'));
    const std::size_t bytes = big.StoredBytes();
    KeyScript taker;
    taker.Append(std::move(big));
    EXPECT_EQ(taker.StoredBytes(), bytes);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(taker.Take(), Key::Char('e')) << i;
    EXPECT_TRUE(taker.Empty());
}

TEST(KeyScript, MalformedItemsAreRejected) {
    for (const char* bad :
         {"{Enter", "{Nope}", "{idle}", "{idle -1}", "{idle 2x}", "{F11}", "{await 3}"}) {
        EXPECT_THROW(KeyScript::Parse(bad), host::KeyScriptError) << bad;
    }
}

}  // namespace
