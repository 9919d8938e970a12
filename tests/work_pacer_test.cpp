#include "host/work_pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using host::WorkPacer;
using Clock = WorkPacer::Clock;
using std::chrono::milliseconds;

TEST(WorkPacer, RowsDoneAtOnceAreDueOneShareApart) {
    WorkPacer pacer;
    const Clock::time_point t0{std::chrono::seconds(50)};
    for (int row = 1; row <= 200; ++row) {
        EXPECT_EQ(pacer.Count(t0, milliseconds(10)), t0 + row * milliseconds(10)) << row;
    }
}

TEST(WorkPacer, TimeTheRowsTakeCountsTowardsTheirShare) {
    WorkPacer pacer;
    Clock::time_point now{std::chrono::seconds(50)};
    const Clock::time_point start = now;
    pacer.Count(now, milliseconds(10));
    // A row that took 4 ms of its 10 waits 6 ms; one that took 30 ms is late but within the
    // gap: the next row keeps counting from the plan, so the time is made up later.
    now += milliseconds(14);
    EXPECT_EQ(pacer.Count(now, milliseconds(10)), start + milliseconds(20));
    now = start + milliseconds(20) + milliseconds(30);
    EXPECT_EQ(pacer.Count(now, milliseconds(10)), start + milliseconds(30));
}

TEST(WorkPacer, APauseLongerThanTheGapStartsAfresh) {
    WorkPacer pacer;
    Clock::time_point now{std::chrono::seconds(50)};
    pacer.Count(now, milliseconds(10));
    // An abort prompt answered after two seconds: the rows after it are not rushed.
    now += std::chrono::seconds(2);
    EXPECT_EQ(pacer.Count(now, milliseconds(10)), now + milliseconds(10));
    EXPECT_EQ(pacer.Count(now, milliseconds(10)), now + milliseconds(20));
}

}  // namespace
