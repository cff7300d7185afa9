// The request table and ShouldBeIgnored.
#include "runtime/src/gc_request.h"

#include "platform/runtime/time_util.h"
#include "runtime/src/gc_stats.h"

namespace VorneRuntime {

namespace {

// Keeps the request table and decides from the monotonic clock whether a request comes too soon.
// The rows must stay in GCReason order, because the table is indexed by reason. ShouldBeIgnored
// measures from the end of the last collection for two reasons and from the row's own
// prevRequestTime for two others.
constexpr uint64_t kHeuristicInterval = 200000000;    // 200 ms
constexpr uint64_t kNativeAllocInterval = 1000000000; // 1 s

int64_t Now()
{
    return static_cast<int64_t>(TimeUtil::NanoSeconds());
}

} // namespace

GCRequest g_gcRequests[GC_REASON_COUNT] = {
    {GC_REASON_USER, "user", false, true, 0, 0},
    {GC_REASON_OOM, "oom", true, false, 0, 0},
    {GC_REASON_BACKUP, "backup", true, false, 0, 0},
    {GC_REASON_HEURISTIC, "heuristic", false, true, kHeuristicInterval,
     Now() - static_cast<int64_t>(kHeuristicInterval)},
    {GC_REASON_NATIVE_ALLOC, "native_alloc", false, true, kNativeAllocInterval,
     Now() - static_cast<int64_t>(kNativeAllocInterval)},
    {GC_REASON_HEURISTIC_SYNC, "heuristic_sync", true, true, 0, 0},
    {GC_REASON_NATIVE_ALLOC_SYNC, "native_alloc_sync", true, true, 0, 0},
    {GC_REASON_FORCE, "force", true, false, 0, 0},
};

bool GCRequest::ShouldBeIgnored() const
{
    const int64_t now = Now();
    switch (reason) {
        case GC_REASON_HEURISTIC:
        // When the last collection ended 250 ms ago, a heuristic request passes (200 ms) but a
        // native_alloc one is dropped (1 s).
        case GC_REASON_NATIVE_ALLOC: return static_cast<uint64_t>(now - GCStats::prevGcFinishTime) < minIntervalNs;
        case GC_REASON_OOM:
        // While minIntervalNs is 0, as both rows start out, the request is not ignored.
        case GC_REASON_FORCE: return minIntervalNs != 0 && static_cast<uint64_t>(now - prevRequestTime) < minIntervalNs;
        default: return false;
    }
}

} // namespace VorneRuntime
