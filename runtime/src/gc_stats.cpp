// GCStats: reset, threshold and the statistics line.
#include "runtime/src/gc_stats.h"

#include <algorithm>
#include <cstddef>

#include "platform/runtime/check.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/log_file.h"
#include "platform/runtime/pretty.h"
#include "platform/runtime/runtime_object.h"
#include "platform/runtime/time_util.h"

namespace VorneRuntime {

namespace {

// Prepares the statistics of one collection and reports them at its end. The caller sets reason
// before Init, which keeps it through the reset, and Dump uses it to look up the name in
// g_gcRequests. Dump takes the duration from gcEndTime minus gcStartTime, which is 0 until
// gcEndTime is moved on after Init.
constexpr uint64_t kMaxThreshold = 0x1400000; // 20 MiB
constexpr int64_t kStartOffset = 200000000;   // 200 ms

} // namespace

// Dating the start 200 ms back means the heuristic interval has already passed at load, while
// native_alloc requests are still dropped for about 800 ms.
int64_t GCStats::prevGcStartTime = static_cast<int64_t>(TimeUtil::NanoSeconds()) - kStartOffset;
// This reads prevGcStartTime, so it must stay defined after it.
int64_t GCStats::prevGcFinishTime = GCStats::prevGcStartTime;

uint64_t g_gcCount = 0;
uint64_t g_gcTotalTimeUs = 0;
uint64_t g_gcCollectedTotalBytes = 0;

// The smallest of the configured value, 20 MiB and a fifth of the maximum heap wins. With 64 MiB
// configured, a 50 MiB heap gives 10 MiB and a 200 MiB heap gives 20 MiB.
uint64_t GCStats::Threshold()
{
    Runtime* runtime = Runtime::runtime;
    VRT_CHECK(runtime != nullptr);
    const uint64_t configured = runtime->GetRuntimeParam().gcParam.gcThreshold;
    const uint64_t threshold = std::min<uint64_t>(configured, kMaxThreshold);
    const double fraction = 0.2 * static_cast<double>(Heap::GetHeap().GetMaxCapacity());
    return std::min(threshold, static_cast<uint64_t>(fraction));
}

void GCStats::Init()
{
    // The reason is saved here because the assignment below resets the whole object.
    const GCReason requested = reason;
    const uint64_t threshold = Threshold();
    *this = GCStats{};
    reason = requested;
    gcStartTime = TimeUtil::NanoSeconds();
    gcEndTime = gcStartTime;
    gcThreshold = threshold;
}

void GCStats::Dump() const
{
    const Heap& heap = Heap::GetHeap();
    const uint64_t allocated = heap.GetAllocatedSize();
    const uint64_t heapSize = heap.GetCurrentCapacity();
    // An empty heap reports 0 instead of dividing by zero; 30 MiB allocated of 120 MiB gives
    // 25.00.
    const double utilization = heapSize == 0 ? 0.0
                                             : static_cast<double>(allocated) / static_cast<double>(heapSize) * 100;
    const uint64_t gcTime = gcEndTime - gcStartTime;
    // The temporaries behind the Str() pointers live until this full call ends, so the pointers
    // must not be kept beyond it.
    Logger::GetLogger().FormatLog(
        RTLOG_WARNING, true,
        "GC for %s: %s collected objects: %zu->%s, %.2f%% utilization (%zu->%s/%zu->%s), total GC time: %llu->%s",
        g_gcRequests[reason].name, async ? "async:" : "sync:", static_cast<size_t>(collectedBytes),
        PrettyOrderInfo(collectedBytes, "B").Str(), utilization, static_cast<size_t>(allocated),
        PrettyOrderInfo(allocated, "B").Str(), static_cast<size_t>(heapSize), PrettyOrderInfo(heapSize, "B").Str(),
        static_cast<unsigned long long>(gcTime), PrettyOrderMathNano(gcTime, "s").Str());
    if (LogFile::logFile) {
        WriteLog(true, LOG_TYPE_REPORT, "allocated size: %s, heap size: %s, heap utilization: %.2f%%",
                 Pretty(allocated).Str(), Pretty(heapSize).Str(), utilization);
    }
}

} // namespace VorneRuntime
