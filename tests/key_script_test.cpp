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
    ASSERT_EQ(script.Entries().size(), 1u);
    EXPECT_EQ(script.Entries()[0].IdlePolls, 1000000000);
}

TEST(KeyScript, MalformedItemsAreRejected) {
    for (const char* bad :
         {"{Enter", "{Nope}", "{idle}", "{idle -1}", "{idle 2x}", "{F11}", "{await 3}"}) {
        EXPECT_THROW(KeyScript::Parse(bad), host::KeyScriptError) << bad;
    }
}

}  // namespace
