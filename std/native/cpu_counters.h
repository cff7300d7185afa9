// One Linux performance counter of the calling process (hardware or software event, chosen
// from COUNTER_MAP by index), opened by InitPerf and read by ReadPerf. A process has at most
// one counter open; InitPerf and ReadPerf share it without a lock (one thread at a time).
#pragma once

#include <cstdint>

#include <linux/perf_event.h>

#include "std/native/native_api.h"

// 0; -1 for an index above 17 (nothing opened or closed); or the errno of a failed open,
// after the line "error: Open perf event failed %d.\n" on standard error. Closes the counter
// opened before.
QV_STD_NATIVE_API int32_t InitPerf(uint32_t index);
// The counter's current value; -1 when no counter is open or the read fails.
QV_STD_NATIVE_API int64_t ReadPerf();

namespace Quorvel::Native {

inline constexpr uint32_t kPerfCounters = 18;
inline constexpr uint32_t kPerfHardwareCounters = 10;
// The event number of each index: 0-9 hardware events, 10-17 software events (alignment
// faults, software event 7, are not offered).
inline constexpr uint64_t COUNTER_MAP[kPerfCounters] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 8};
inline constexpr uint32_t kPerfAttrSize = 120;
// disabled, exclude_kernel, exclude_hv
inline constexpr uint64_t kPerfFlagWord = 0x61;

// The attributes InitPerf opens index (below kPerfCounters) with.
perf_event_attr PerfAttrOf(uint32_t index);
// The descriptor of the open counter, -1 when none is open.
extern int g_fd;

} // namespace Quorvel::Native
