// One mark-only walk of the collector stand-in: from root slots through every reached object,
// with the runtime's reference walkers (GCTib, MArray). A reference must lead to an object: a
// 16-byte aligned block at the start of a heap region's object area (a thread unit, or the start
// of a large region), or a static object in a loaded module (a literal), headed by a known type
// info (in a loaded image's typeinfo section, an exported "<name>.ti" record, made by the
// runtime, or registered). Other
// references, and pointer-sized words outside an object's GC bitmap that lead to heap objects,
// are reported at level 5 and counted; neither is followed.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/src/gc_stats.h"
#include "runtime/src/ref_field_walk.h"

namespace VorneRuntime {

class MarkWalk {
public:
    MarkWalk(GCStats& stats, const std::unordered_set<const TypeInfo*>& registeredTypes);

    void VisitRoot(void** slot);
    // Scans every object queued so far and whatever they reach.
    void Drain();

private:
    using Range = std::pair<uintptr_t, uintptr_t>; // [first, second)

    bool IsKnownTypeInfo(const TypeInfo* ti) const;
    // The end of the memory an object at address may occupy, or 0 when no object can start there.
    uintptr_t ObjectLimit(uintptr_t address) const;
    bool IsObject(uintptr_t address) const;
    void Queue(uintptr_t address);
    void VisitField(uintptr_t object, RefField<false>& field);
    void Scan(uintptr_t object);
    void CheckUnlisted(uintptr_t object, const TypeInfo* ti, uintptr_t start, uint64_t size, GCBitmapWord bitmap);

    GCStats& stats;
    mutable std::unordered_set<const TypeInfo*> knownTypes;
    mutable std::unordered_set<const TypeInfo*> unknownTypes;
    std::vector<Range> typeInfoSections;
    std::vector<Range> staticRanges; // readable segments of loaded modules
    std::unordered_set<uintptr_t> marked;
    std::vector<uintptr_t> pending;
};

} // namespace VorneRuntime
