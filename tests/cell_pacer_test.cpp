#include "host/cell_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using host::CellWritePacer;
using Clock = CellWritePacer::Clock;
using std::chrono::microseconds;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(CellWritePacer, AsksForAPauseOncePerBatchAtTheRetraceRate) {
    CellWritePacer pacer;
    const Clock::time_point t0{std::chrono::seconds(100)};
    int pauses = 0;
    Clock::time_point lastDue{};
    // The title frame's zoom: 4063 writes made with no time passing in between.
    for (int i = 1; i <= 4063; ++i) {
        if (auto due = pacer.Count(t0)) {
            ++pauses;
            EXPECT_EQ(i % CellWritePacer::BatchSize, 0) << i;
            EXPECT_NEAR(Seconds(*due - t0), i / 31500.0, 1e-6) << i;
            lastDue = *due;
        }
    }
    EXPECT_EQ(pauses, 4063 / CellWritePacer::BatchSize);
    EXPECT_NEAR(Seconds(lastDue - t0), 0.1167, 0.001);
}

TEST(CellWritePacer, TimeSpentBetweenWritesCountsUnlessItIsAGap) {
    CellWritePacer pacer;
    Clock::time_point now{std::chrono::seconds(5)};
    const Clock::time_point start = now;
    // Writes that come slower than the rate already take their time: the due moment of the
    // batch is then in the past and no sleep is needed.
    std::optional<Clock::time_point> due;
    for (int i = 0; i < CellWritePacer::BatchSize; ++i) {
        now += microseconds(50);
        due = pacer.Count(now);
    }
    ASSERT_TRUE(due.has_value());
    EXPECT_LT(*due, now);
    EXPECT_NEAR(Seconds(*due - start), CellWritePacer::BatchSize / 31500.0 + 50e-6, 1e-6);

    // After a pause longer than the gap a new run starts counting from its own first write.
    now += CellWritePacer::Gap + microseconds(1);
    const Clock::time_point restart = now;
    for (int i = 1; i < CellWritePacer::BatchSize; ++i) EXPECT_FALSE(pacer.Count(now).has_value());
    due = pacer.Count(now);
    ASSERT_TRUE(due.has_value());
    EXPECT_NEAR(Seconds(*due - restart), CellWritePacer::BatchSize / 31500.0, 1e-6);
}

}  // namespace
