// TimeUtil: clock_gettime(CLOCK_MONOTONIC), or the test clock.
#include "platform/runtime/time_util.h"

#include <time.h>

#include <atomic>

namespace VorneRuntime {
namespace {

// NanoSeconds reads the monotonic clock unless this flag diverts it to g_testClock.
constinit std::atomic<bool> g_testClockSet{false};
constinit std::atomic<uint64_t> g_testClock{0};

} // namespace

uint64_t TimeUtil::NanoSeconds()
{
    if (g_testClockSet.load(std::memory_order_acquire)) {
        return g_testClock.load(std::memory_order_relaxed);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying: 5 s and 7 ns give 5000000007.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void TimeUtil::SetTestClock(uint64_t ns)
{
    // The value goes first; the release store of the flag then makes it visible to a reader that
    // sees the flag set.
    g_testClock.store(ns, std::memory_order_relaxed);
    g_testClockSet.store(true, std::memory_order_release);
}

void TimeUtil::ClearTestClock()
{
    g_testClockSet.store(false, std::memory_order_release);
}

} // namespace VorneRuntime
