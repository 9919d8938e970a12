// Paces a rendering so that a person sees the picture form: each row is given its share of a
// fixed time for the whole work, and a row done early waits for its moment. A little delay is
// made up by the next rows; falling far behind (a prompt, a slow machine) starts afresh.
#pragma once
#include <chrono>

namespace host {

class WorkPacer {
  public:
    using Clock = std::chrono::steady_clock;
    // Behind by more than this (a prompt in between, a slow machine): the work starts afresh.
    static constexpr std::chrono::milliseconds Gap{100};

    // Counts one row done at now that should take share; returns the moment it is due.
    Clock::time_point Count(Clock::time_point now, Clock::duration share) {
        if (now > due_ + Gap) due_ = now;
        due_ += share;
        return due_;
    }

  private:
    Clock::time_point due_{};
};

}  // namespace host
