// The clocks: monotonic nanoseconds and CPU ticks.
#include <gtest/gtest.h>

#include <time.h>

#include <thread>

#include "runtime/src/QVThread/src/basetime.h"

TEST(Basetime, NanotimeNeverDecreasesAndFollowsTheMonotonicClock)
{
    uint64_t previous = QV_CurrentNanotimeGet();
    for (int i = 0; i < 100000; ++i) {
        // Equal readings are allowed, since two calls may fall within the same clock step.
        uint64_t now = QV_CurrentNanotimeGet();
        ASSERT_GE(now, previous);
        previous = now;
    }
    struct timespec reference;
    clock_gettime(CLOCK_MONOTONIC, &reference);
    uint64_t referenceNs = static_cast<uint64_t>(reference.tv_sec) * 1000000000ULL + reference.tv_nsec;
    // The reference is read before this call, so the result must not lie below it. The one-second
    // margin allows for the thread being descheduled between the two readings.
    uint64_t after = QV_CurrentNanotimeGet();
    EXPECT_GE(after, referenceNs);
    EXPECT_LT(after - referenceNs, 1000000000ULL);
}

TEST(Basetime, CpuTicksAdvanceOverASleep)
{
    uint64_t before = QV_CurrentCPUTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    uint64_t after = QV_CurrentCPUTicks();
    EXPECT_GT(after, before);
}
