// Performance counters through perf_event_open.
#include "std/native/cpu_counters.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Quorvel::Native {

// The only state InitPerf and ReadPerf share. InitPerf closes any counter held here before it
// opens the next, and ReadPerf reads through it, so a read before a successful InitPerf returns
// -1.
int g_fd = -1;

perf_event_attr PerfAttrOf(uint32_t index)
{
    perf_event_attr attr;
    memset(&attr, 0, sizeof attr);
    attr.type = index < kPerfHardwareCounters ? PERF_TYPE_HARDWARE : PERF_TYPE_SOFTWARE;
    attr.size = kPerfAttrSize;
    // Index 9 is the last hardware event; index 10 switches type to software and restarts at event
    // 0, and index 17 maps to event 8.
    attr.config = COUNTER_MAP[index];
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    return attr;
}

} // namespace Quorvel::Native

using Quorvel::Native::g_fd;

static_assert(sizeof(perf_event_attr) >= Quorvel::Native::kPerfAttrSize);

int32_t InitPerf(uint32_t index)
{
    if (index >= Quorvel::Native::kPerfCounters) {
        return -1;
    }
    if (g_fd >= 0) {
        ioctl(g_fd, PERF_EVENT_IOC_DISABLE, 0);
        close(g_fd);
        // Cleared before the open, so that a failed open leaves no closed descriptor for ReadPerf
        // to read or the next InitPerf to close again.
        g_fd = -1;
    }
    perf_event_attr attr = Quorvel::Native::PerfAttrOf(index);
    long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
    if (fd < 0) {
        // Saved first because fprintf may change errno.
        int error = errno;
        fprintf(stderr, "error: Open perf event failed %d.\n", error);
        return error;
    }
    g_fd = static_cast<int>(fd);
    ioctl(g_fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(g_fd, PERF_EVENT_IOC_ENABLE, 0);
    return 0;
}

int64_t ReadPerf()
{
    if (g_fd < 0) {
        return -1;
    }
    uint64_t value = 0;
    if (read(g_fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
        return -1;
    }
    return static_cast<int64_t>(value);
}
