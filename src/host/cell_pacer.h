// Paces the direct cell writes of a zooming frame the way the horizontal retrace of a colour
// adapter did (about 31,500 writes a second), in batches: a backend shows the screen and sleeps
// once per batch, so the frame is seen growing without a sleep per cell.
#pragma once
#include <chrono>
#include <optional>

namespace host {

class CellWritePacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int WritesPerSecond = 31500;
    static constexpr int BatchSize = WritesPerSecond / 60;
    // A pause longer than this between two writes starts a new run of writes.
    static constexpr std::chrono::milliseconds Gap{100};

    // Counts one write made at now. At the end of a batch it returns the moment the batch is
    // due: the caller shows the screen, sleeps until then and calls Resumed.
    std::optional<Clock::time_point> Count(Clock::time_point now);
    void Resumed(Clock::time_point now) { last_ = now; }

  private:
    Clock::time_point start_{};
    Clock::time_point last_{};
    long count_ = 0;
};

}  // namespace host
