// CentralCache: batched transfers between thread caches and spans.
#include "runtime/src/central_cache.h"

#include "platform/runtime/check.h"
#include "platform/runtime/page_cache.h"

namespace VorneRuntime {

// Constructed before the other static objects of the runtime, which may allocate.
__attribute__((init_priority(101))) CentralCache CentralCache::instance;

// The batch comes from one span only, so it can be shorter than batchNum while other spans of the
// list still have free blocks; callers must go by the returned count. With batchNum 8 and 3 free
// blocks in the chosen span it returns 3.
size_t CentralCache::FetchRangeObj(void*& start, void*& end, size_t batchNum, size_t alignBytes)
{
    VRT_CHECK(batchNum > 0);
    VRT_CHECK(alignBytes >= MIN_ALIGN_NUM);
    SpanList& list = spanLists[SizeClass::Index(alignBytes)];
    std::lock_guard<std::mutex> lock(list.mutex);
    Span* span = GetOneSpan(list, alignBytes);
    VRT_CHECK(span != nullptr);
    VRT_CHECK(span->freeBlocks);
    start = span->freeBlocks;
    end = start;
    size_t n = 1;
    while (n < batchNum && GetNextObj(end) != nullptr) {
        end = GetNextObj(end);
        ++n;
    }
    // The link after end is read before it is cleared; the other order would lose the span's
    // remaining free blocks.
    span->freeBlocks = GetNextObj(end);
    SetNextObj(end, nullptr);
    // useCount is the number of blocks handed out; ReleaseListToSpans takes one off per returned
    // block.
    span->useCount += n;
    return n;
}

Span* CentralCache::GetOneSpan(SpanList& list, size_t alignBytes)
{
    VRT_CHECK(alignBytes >= MIN_ALIGN_NUM);
    for (Span* it = list.Begin(); it != list.End(); it = it->next) {
        if (it->freeBlocks != nullptr) {
            return it;
        }
    }
    Span* span;
    {
        PageCache& pageCache = PageCache::instance;
        // The page mutex is taken while list.mutex is held, so code needing both must lock in that
        // order.
        std::lock_guard<std::mutex> pageLock(pageCache.GetPageMutex());
        VRT_CHECK(alignBytes != 0);
        span = pageCache.NewSpan(SizeClass::NumMovePage(alignBytes));
        span->isUse = true;
    }
    // Carve in address order; a tail shorter than one block stays unused.
    char* begin = static_cast<char*>(span->StartAddress());
    // A 4096-byte span of 48-byte blocks gives 85 blocks (4080 bytes) and leaves 16 bytes over.
    size_t count = span->ByteLength() / alignBytes;
    char* obj = begin;
    for (size_t i = 1; i < count; ++i) {
        SetNextObj(obj, obj + alignBytes);
        obj += alignBytes;
    }
    SetNextObj(obj, nullptr);
    span->freeBlocks = begin;
    list.PushFront(span);
    return span;
}

void CentralCache::ReleaseListToSpans(void* start, size_t index)
{
    VRT_CHECK(start != nullptr);
    SpanList& list = spanLists[index];
    std::lock_guard<std::mutex> lock(list.mutex);
    PageCache& pageCache = PageCache::instance;
    while (start != nullptr) {
        // The next link is saved first, because pushing the block on its span overwrites it.
        void* next = GetNextObj(start);
        Span* span = pageCache.MapObjectToSpan(start);
        if (span != nullptr) {
            SetNextObj(start, span->freeBlocks);
            span->freeBlocks = start;
            if (--span->useCount == 0) {
                // The span leaves the list before the page cache gets it, so GetOneSpan can't find
                // it there any more.
                list.Erase(span);
                span->freeBlocks = nullptr;
                pageCache.ReleaseSpanToPageCache(span);
            }
        }
        start = next;
    }
}

} // namespace VorneRuntime
