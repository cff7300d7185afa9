// The runtime's monotonic clock in nanoseconds, with a test clock that replaces it while set.
#pragma once

#include <cstdint>

namespace VorneRuntime {

class TimeUtil {
public:
    // CLOCK_MONOTONIC in nanoseconds, or the test clock's value while one is set.
    static uint64_t NanoSeconds();

    // Test control: NanoSeconds() returns ns until the test clock is cleared.
    static void SetTestClock(uint64_t ns);
    static void ClearTestClock();
};

} // namespace VorneRuntime
