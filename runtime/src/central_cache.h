// CentralCache: the process-wide middle tier of the small-object allocator. One SpanList and one
// mutex per size class; hands out and takes back blocks in batches and carves spans from the page
// cache into blocks.
#pragma once

#include <cstddef>

#include "runtime/src/size_class.h"
#include "runtime/src/span.h"

namespace VorneRuntime {

class CentralCache {
public:
    static CentralCache instance;

    CentralCache() = default;
    CentralCache(const CentralCache&) = delete;
    CentralCache& operator=(const CentralCache&) = delete;

    // Takes up to batchNum blocks of the class of alignBytes from one span: the chain start..end
    // (last link null); returns how many (at least 1).
    size_t FetchRangeObj(void*& start, void*& end, size_t batchNum, size_t alignBytes);

    // A span of list with free blocks, carving a new one from the page cache when none has any.
    // Called with list.mutex held.
    Span* GetOneSpan(SpanList& list, size_t alignBytes);

    // Gives a null-terminated chain of blocks of class index back to their spans; a span whose
    // last block comes back goes to the page cache.
    void ReleaseListToSpans(void* start, size_t index);

    SpanList& ListOf(size_t index) { return spanLists[index]; }

private:
    SpanList spanLists[NUM_CLASSES];
};

} // namespace VorneRuntime
