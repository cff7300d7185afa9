// The stand-in's collector: a mark-only pass that frees nothing. A request that
// GCRequest::ShouldBeIgnored lets through runs GCStats::Init, walks from the roots (the gcroots
// sections of the loaded images and the roots tests register) through every reached object with
// the runtime's walkers, checks that each reference leads to an object headed by a known type
// info, fills the counters, moves the previous-collection times and totals, and ends with
// GCStats::Dump. There are no stack roots: objects reachable only from running code are not
// reached.
//
// The pass reads objects while other threads may change them: it is meant for quiet moments
// (tests, single-threaded programs). The stand-in requests passes itself only when
// VRT_GC_MARK_PASS is on: a heuristic request whenever the bytes allocated since the last pass
// pass the threshold (checked when a unit is handed out), an oom request when the heap has no
// memory for a request. User and force requests come from RequestGC.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "runtime/src/gc_stats.h"
#include "runtime/src/type_info.h"

namespace VorneRuntime {

class Collector {
public:
    static Collector& Instance();

    // Runs a pass for reason unless the request is ignored; true when it ran.
    bool RequestGC(GCReason reason);

    // Heap hooks for the stand-in's own requests.
    void NoteUnitTaken();
    void NoteOutOfMemory();

    // Roots and type infos tests register (a root is a slot holding a reference or null).
    void AddRoot(void** slot);
    void RemoveRoot(void** slot);
    void AddKnownTypeInfo(const TypeInfo* ti);
    void RemoveKnownTypeInfo(const TypeInfo* ti);
    std::vector<const TypeInfo*> KnownTypeInfos() const;

    // The statistics of the last pass.
    GCStats LastStats() const;

private:
    Collector() = default;
    bool MarkPassRequested();
    void RunPass(GCReason reason); // collector mutex held

    mutable std::mutex mutex;
    std::vector<void**> roots;
    std::unordered_set<const TypeInfo*> registeredTypes;
    GCStats lastStats;
    uint64_t allocatedAtLastPass = 0;
    uint64_t threshold = 0; // 0 until the first heuristic check
};

} // namespace VorneRuntime
