/*
 * Runs the pacing loops shared by the live backends. Polls throttle tight poll loops; work pacing
 * keeps the screen shown until a row's share of time has passed; cell writes pause at the end of
 * each batch. PollThrottle, WorkPacer and CellWritePacer decide the timing, and LiveScreen
 * supplies input, showing and waiting.
 */
#include "host/live_pacing.h"

#include <algorithm>
#include <thread>

namespace host {

void LiveScreen::Pause(Clock::time_point until) {
    std::this_thread::sleep_until(until);
}

std::optional<Key> LivePacing::PollKey(LiveScreen& screen, const Machine& machine) {
    const auto entry = Clock::now();
    screen.TakeInput();
    // The time taken on entry, not a later reading, judges both the show and the throttle.
    if (screen.ShowDue(entry)) screen.Show(machine);
    std::optional<Key> key = keys_.Pop();
    if (key) {
        throttle_.KeyFound();
    } else if (throttle_.EmptyPoll(entry)) {
        screen.Pause(Clock::now() + std::chrono::milliseconds(1));
    }
    throttle_.Returned(Clock::now());
    return key;
}

void LivePacing::PaceWork(LiveScreen& screen, const Machine& machine, Clock::duration share) {
    const auto due = work_.Count(Clock::now(), share);
    for (;;) {
        screen.TakeInput();
        auto now = Clock::now();
        if (screen.ShowDue(now)) {
            screen.Show(machine);
            now = Clock::now();
        }
        if (now >= due) return;
        // Wakes at the earlier of the due time and the next frame, so the screen keeps being shown
        // during a long share.
        screen.WaitUntil(std::min(due, screen.NextFrame()));
    }
}

void LivePacing::PaceCellWrite(LiveScreen& screen, const Machine& machine) {
    screen.CheckClosed();
    if (auto due = cells_.Count(Clock::now())) {
        screen.TakeInput();
        screen.Show(machine);
        screen.Pause(*due);
        cells_.Resumed(Clock::now());
    }
}

}  // namespace host
