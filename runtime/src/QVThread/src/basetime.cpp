// Clocks: CLOCK_MONOTONIC in nanoseconds, and the processor's free-running counter.
#include "runtime/src/QVThread/src/basetime.h"

#include <time.h>

QV_SCHED_API uint64_t QV_CurrentNanotimeGet(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

QV_SCHED_API uint64_t QV_CurrentCPUTicks(void)
{
#if defined(__x86_64__)
    uint32_t low;
    uint32_t high;
    __asm__ __volatile__("rdtsc" : "=a"(low), "=d"(high));
    return (static_cast<uint64_t>(high) << 32) + low;
#elif defined(__aarch64__)
    uint64_t ticks;
    __asm__ __volatile__("mrs %0, cntvct_el0" : "=r"(ticks));
    return ticks;
#else
    // 32-bit ARM user space has no counter it can always read: monotonic nanoseconds instead.
    return QV_CurrentNanotimeGet();
#endif
}
