// The reasons a collection can be requested for, one row each in g_gcRequests (built by a static
// initialiser at load), and the rule that drops a request coming too soon after the last one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VorneRuntime {

enum GCReason : uint32_t {
    GC_REASON_USER = 0,
    GC_REASON_OOM = 1,
    GC_REASON_BACKUP = 2,
    GC_REASON_HEURISTIC = 3,
    GC_REASON_NATIVE_ALLOC = 4,
    GC_REASON_HEURISTIC_SYNC = 5,
    GC_REASON_NATIVE_ALLOC_SYNC = 6,
    GC_REASON_FORCE = 7,
};
inline constexpr size_t GC_REASON_COUNT = 8;

struct GCRequest {
    GCReason reason;
    const char* name;
    bool isSync;
    bool isConcurrent;
    uint64_t minIntervalNs;
    int64_t prevRequestTime; // monotonic ns

    bool ShouldBeIgnored() const;
};

static_assert(offsetof(GCRequest, name) == sizeof(void*));
static_assert(offsetof(GCRequest, isConcurrent) == offsetof(GCRequest, isSync) + 1);
static_assert(offsetof(GCRequest, prevRequestTime) == offsetof(GCRequest, minIntervalNs) + 8);

// Indexed by GCReason.
extern GCRequest g_gcRequests[GC_REASON_COUNT];

} // namespace VorneRuntime
