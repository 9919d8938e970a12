// Tells a busy wait for a key from a rendering that checks for Esc between rows: polls that
// come back within microseconds of the previous one returning, many in a row, are a wait, and
// each of them should give the processor away for a moment.
#pragma once
#include <chrono>

namespace host {

class PollThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds Close{50};
    static constexpr int Run = 64;

    // A poll began at entry and found no key: true when the caller should sleep briefly.
    bool EmptyPoll(Clock::time_point entry) {
        run_ = entry - lastReturn_ < Close ? run_ + 1 : 0;
        return run_ >= Run;
    }
    void KeyFound() { run_ = 0; }
    // Every poll ends here, after any sleep.
    void Returned(Clock::time_point now) { lastReturn_ = now; }

  private:
    Clock::time_point lastReturn_{};
    int run_ = 0;
};

}  // namespace host
