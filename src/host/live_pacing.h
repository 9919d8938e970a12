// The window, the terminal and the page show the machine while the program runs: they read the
// keyboard while it polls, keep showing the screen while a row of a rendering waits for its
// moment, and pace the cell writes of a zooming frame. Those loops are the same for all and live
// here; each backend offers its screen and its input as a LiveScreen.
#pragma once
#include <chrono>
#include <optional>

#include "host/cell_pacer.h"
#include "host/key.h"
#include "host/key_queue.h"
#include "host/poll_throttle.h"
#include "host/work_pacer.h"

namespace host {

class Machine;

class LiveScreen {
  public:
    using Clock = std::chrono::steady_clock;

    // Throws HostClosed when the person has ended the run (closed the window, interrupted);
    // cheap enough for every cell write.
    virtual void CheckClosed() = 0;
    // Takes in what has arrived (keys into the queue, window events, signals) without
    // waiting, then checks as CheckClosed does.
    virtual void TakeInput() = 0;
    // The screen should be shown again at now: it changed under the program (uncovered,
    // resized) or the frame shown last has stood its time.
    virtual bool ShowDue(Clock::time_point now) const = 0;
    virtual void Show(const Machine& machine) = 0;
    // When the frame shown last will have stood its time.
    virtual Clock::time_point NextFrame() const = 0;
    // Waits until the moment; a backend that can returns earlier when input arrives.
    virtual void WaitUntil(Clock::time_point until) = 0;
    // Gives the processor away until the moment (the empty polls of a wait for a key written as
    // a poll loop, a zoom's batch of cell writes). The thread sleeps, unless the backend must
    // hand its time to someone else (a page, whose browser paints only while the program waits).
    virtual void Pause(Clock::time_point until);

  protected:
    ~LiveScreen() = default;
};

class LivePacing {
  public:
    using Clock = LiveScreen::Clock;

    // Keys read but not yet asked for.
    KeyQueue& Keys() { return keys_; }
    // A poll: input taken in, the screen shown when due, and a key only if one is pending. A
    // run of empty polls in quick succession (a wait for a key written as a poll loop) gives
    // the processor away for a moment each.
    std::optional<Key> PollKey(LiveScreen& screen, const Machine& machine);
    // A row of a rendering is done that should take share of the time: until it is due the
    // screen keeps being shown and input taken in, so an Esc typed meanwhile is found by the
    // rendering's next poll.
    void PaceWork(LiveScreen& screen, const Machine& machine, Clock::duration share);
    // One direct cell write of a zooming frame; at the end of a batch the screen is shown and
    // the batch waits for its moment.
    void PaceCellWrite(LiveScreen& screen, const Machine& machine);

  private:
    KeyQueue keys_;
    PollThrottle throttle_;
    WorkPacer work_;
    CellWritePacer cells_;
};

}  // namespace host
