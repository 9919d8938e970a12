/*
 * Times runs of cell writes: each BatchSize-th write of a run gets its due moment, the count over
 * WritesPerSecond after the run began.
 */
#include "host/cell_pacer.h"

namespace host {

std::optional<CellWritePacer::Clock::time_point> CellWritePacer::Count(Clock::time_point now) {
    if (count_ == 0 || now - last_ > Gap) {
        start_ = now;
        count_ = 0;
    }
    ++count_;
    last_ = now;
    if (count_ % BatchSize != 0) return std::nullopt;
    // At write 525: 525/31500 s, about 16.7 ms after start_.
    const auto due = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(count_) / WritesPerSecond));
    return start_ + due;
}

}  // namespace host
