// GCStats: the record of the collection in progress (reason, times, counters, the threshold of
// the next collection), printed as one statistics line at its end; the previous collection's
// times and the totals over all collections.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/gc_request.h"

namespace VorneRuntime {

struct GCStats {
    GCReason reason = GC_REASON_USER; // selects the row whose name the line prints
    bool collectorFlag = false;       // the collector's; cleared by Init
    bool async = false;               // the collection runs concurrently
    uint64_t gcStartTime = 0;         // monotonic ns
    uint64_t gcEndTime = 0;
    // The twelve counters, filled by the collector and cleared by Init. The stand-in's
    // mark-only pass fills them as named; collectedBytes stays 0.
    uint64_t reachedObjects = 0;
    uint64_t reachedBytes = 0;
    uint64_t rootSlots = 0;          // non-null roots read
    uint64_t referenceSlots = 0;     // non-null reference slots visited in reached objects
    uint64_t badReferences = 0;      // references that lead to no object
    uint64_t unlistedReferences = 0; // words outside the GC bitmaps that lead to heap objects
    uint64_t arrayObjects = 0;
    uint64_t largeObjects = 0;     // reached objects in regions of their own
    uint64_t collectedBytes = 0;   // printed as "collected objects"
    uint64_t staticObjects = 0;    // reached objects outside the heap (literals)
    uint64_t usedUnits = 0;        // heap units handed out at the start
    uint64_t allocatedAtStart = 0; // the heap's allocated bytes at the start
    uint64_t gcThreshold = 0;      // bytes; set by Init

    static int64_t prevGcStartTime; // both start at the load time - 200 ms
    static int64_t prevGcFinishTime;

    // Resets for a new collection: flags and counters cleared, both times now, the threshold.
    void Init();
    // Logs the statistics line (level 2), and a line in the runtime log file when it is open.
    void Dump() const;

    // min(the configured threshold, 20 MiB, 0.2 * the heap's maximum capacity).
    static uint64_t Threshold();
};

static_assert(offsetof(GCStats, collectorFlag) == 4);
static_assert(offsetof(GCStats, async) == 5);
static_assert(offsetof(GCStats, gcStartTime) == 8);
static_assert(offsetof(GCStats, reachedObjects) == 24);
static_assert(offsetof(GCStats, collectedBytes) == 24 + 8 * 8); // the ninth counter
static_assert(offsetof(GCStats, gcThreshold) == 24 + 12 * 8);

extern uint64_t g_gcCount;
extern uint64_t g_gcTotalTimeUs;
extern uint64_t g_gcCollectedTotalBytes;

} // namespace VorneRuntime
