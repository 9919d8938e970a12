// The loops the live backends share, on a screen that records what it is asked to do: input is
// taken in before a poll answers and all the while a row waits, the screen is shown when due,
// every pause is the screen's (a page paints only while the program gives it its turn), and a
// closed screen ends the run wherever it is met.
#include "host/live_pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "host/host_exit.h"
#include "host/machine.h"

namespace {

using host::Key;
using host::LivePacing;
using Clock = host::LiveScreen::Clock;
using std::chrono::milliseconds;

class RecordingScreen final : public host::LiveScreen {
  public:
    explicit RecordingScreen(LivePacing& pacing, Clock::duration frame)
        : pacing_(pacing), frame_(frame) {}

    std::deque<Key> Arriving;  // what each TakeInput brings, one key a call
    int CloseAtInput = 0;      // the TakeInput (1-based) that finds the screen closed; 0 never
    bool Closed = false;
    int Inputs = 0, Shows = 0, Checks = 0;
    std::vector<Clock::time_point> Waits;
    std::vector<Clock::duration> Pauses;  // how far ahead each pause reached
    bool WaitedPastAFrame = false;
    std::optional<Clock::time_point> LastShown;  // none: never shown

    void CheckClosed() override {
        ++Checks;
        if (Closed) throw host::HostClosed();
    }
    void TakeInput() override {
        ++Inputs;
        if (Inputs == CloseAtInput) Closed = true;
        CheckClosed();
        if (!Arriving.empty()) {
            pacing_.Keys().Push(Arriving.front());
            Arriving.pop_front();
        }
    }
    bool ShowDue(Clock::time_point now) const override {
        return !LastShown || now - *LastShown >= frame_;
    }
    void Show(const host::Machine&) override {
        ++Shows;
        LastShown = Clock::now();
    }
    Clock::time_point NextFrame() const override {
        return LastShown ? *LastShown + frame_ : Clock::now();
    }
    void WaitUntil(Clock::time_point until) override {
        Waits.push_back(until);
        if (until > NextFrame()) WaitedPastAFrame = true;
        std::this_thread::sleep_until(until);
    }
    void Pause(Clock::time_point until) override {
        Pauses.push_back(until - Clock::now());
        std::this_thread::sleep_until(until);
    }

  private:
    LivePacing& pacing_;
    Clock::duration frame_;
};

class LivePacingTest : public ::testing::Test {
  protected:
    host::HeadlessBackend backend_;
    std::unique_ptr<host::Machine> machine_ = std::make_unique<host::Machine>(backend_);
    LivePacing pacing_;
};

TEST_F(LivePacingTest, APollTakesInInputBeforeItAnswers) {
    RecordingScreen screen(pacing_, std::chrono::hours(1));
    screen.Arriving = {Key::Char('a'), Key::Char(27)};
    EXPECT_EQ(pacing_.PollKey(screen, *machine_), Key::Char('a'));
    EXPECT_EQ(screen.Shows, 1);  // never shown before: due
    EXPECT_EQ(pacing_.PollKey(screen, *machine_), Key::Char(27));
    EXPECT_EQ(pacing_.PollKey(screen, *machine_), std::nullopt);
    EXPECT_EQ(screen.Inputs, 3);
    EXPECT_EQ(screen.Shows, 1) << "shown again before its frame stood its time";

    // Keys typed ahead come out in order, one a poll.
    pacing_.Keys().Push(Key::Char('x'));
    screen.Arriving = {Key::Char('y')};
    EXPECT_EQ(pacing_.PollKey(screen, *machine_), Key::Char('x'));
    EXPECT_EQ(pacing_.PollKey(screen, *machine_), Key::Char('y'));
}

// A wait for a key written as a poll loop gives the processor away, a moment at a time, through
// the screen; a run of polls that finds keys does not.
TEST_F(LivePacingTest, EmptyPollsInQuickSuccessionPauseThroughTheScreen) {
    RecordingScreen screen(pacing_, std::chrono::hours(1));
    constexpr int Polls = 4 * host::PollThrottle::Run;
    for (int i = 0; i < Polls; ++i) screen.Arriving.push_back(Key::Char('k'));
    for (int i = 0; i < Polls; ++i) ASSERT_TRUE(pacing_.PollKey(screen, *machine_));
    EXPECT_TRUE(screen.Pauses.empty());

    for (int i = 0; i < Polls; ++i) ASSERT_FALSE(pacing_.PollKey(screen, *machine_));
    ASSERT_FALSE(screen.Pauses.empty()) << "a busy wait for a key never paused";
    EXPECT_LE(screen.Pauses.size(), static_cast<std::size_t>(Polls - host::PollThrottle::Run + 1));
    for (const auto& ahead : screen.Pauses) EXPECT_LE(ahead, milliseconds(1));
}

// A row done early waits for its share; meanwhile the screen is shown frame after frame and
// input is taken in before every wait, so a key typed then is found by the next poll.
TEST_F(LivePacingTest, ARowWaitsForItsShareShowingTheScreenAndTakingInInput) {
    constexpr auto Frame = milliseconds(10), Share = milliseconds(200);
    RecordingScreen screen(pacing_, Frame);
    screen.Arriving = {Key::Char(27)};
    const auto before = Clock::now();
    pacing_.PaceWork(screen, *machine_, Share);
    const auto after = Clock::now();

    EXPECT_GE(after - before, Share) << "the row did not wait for its moment";
    ASSERT_FALSE(screen.Waits.empty());
    EXPECT_EQ(screen.Inputs, static_cast<int>(screen.Waits.size()) + 1)
        << "input is not taken in around every wait";
    EXPECT_FALSE(screen.WaitedPastAFrame);
    EXPECT_GE(screen.Shows, 2) << "the screen was not shown while the row waited";
    for (const auto& until : screen.Waits) EXPECT_LE(until, after) << "waited past the row";
    EXPECT_EQ(pacing_.PollKey(screen, *machine_), Key::Char(27));
}

TEST_F(LivePacingTest, AScreenClosedWhileARowWaitsEndsTheRun) {
    RecordingScreen screen(pacing_, milliseconds(5));
    screen.CloseAtInput = 3;
    EXPECT_THROW(pacing_.PaceWork(screen, *machine_, std::chrono::seconds(30)), host::HostClosed);
    EXPECT_EQ(screen.Inputs, 3);
}

// Every cell write checks for a closed screen; the screen is shown once a batch.
TEST_F(LivePacingTest, CellWritesAreShownOnceABatchAndStopWhenClosed) {
    RecordingScreen screen(pacing_, std::chrono::hours(1));
    constexpr int Batch = host::CellWritePacer::BatchSize;
    for (int i = 0; i < 2 * Batch; ++i) pacing_.PaceCellWrite(screen, *machine_);
    EXPECT_EQ(screen.Checks, 2 * Batch + screen.Inputs);
    EXPECT_EQ(screen.Shows, 2);
    EXPECT_EQ(screen.Inputs, 2);
    EXPECT_EQ(screen.Pauses.size(), 2u) << "a batch waited for its moment outside the screen";

    screen.Closed = true;
    EXPECT_THROW(pacing_.PaceCellWrite(screen, *machine_), host::HostClosed);
}

}  // namespace
