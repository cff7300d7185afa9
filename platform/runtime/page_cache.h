// PageCache: the page tier under the small-object allocator. Hands out spans of whole pages cut
// from large mmap'd chunks, merges free neighbours when spans come back, and maps any page of a
// span handed out back to its span without locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/runtime/page_map.h"
#include "runtime/src/span.h"

namespace VorneRuntime {

struct PageCacheStats {
    size_t mappedBytes = 0; // taken from the system, never given back
    size_t freePages = 0;   // held in free spans
    size_t spansInUse = 0;  // handed out and not yet released
};

class PageCache {
public:
    static PageCache instance;

    // Pages mapped at once; larger requests get a mapping of their own.
    static constexpr size_t CHUNK_PAGES = 512;

    constexpr PageCache() = default;
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    std::mutex& GetPageMutex() { return pageMutex; }

    // A span of exactly pages pages (at least 1), never null, marked isUse; every page maps to
    // it. The caller holds GetPageMutex().
    Span* NewSpan(size_t pages);

    // The span handed out that contains addr; null when none does. Takes no lock.
    Span* MapObjectToSpan(const void* addr) const
    {
        return pageMap.Get(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(addr) >> PAGE_SHIFT));
    }

    // Takes a span back and merges it with free neighbours. Locks the page mutex itself.
    void ReleaseSpanToPageCache(Span* span);

    PageCacheStats GetStats();

private:
    static constexpr size_t NUM_BUCKETS = CHUNK_PAGES +
        1; // [n]: free spans of n pages; [CHUNK_PAGES]: n >= CHUNK_PAGES

    static size_t BucketOf(uint64_t pages) { return pages < CHUNK_PAGES ? pages : CHUNK_PAGES; }
    void InsertFree(Span* span);
    void RemoveFree(Span* span);
    Span* TakeFree(size_t pages);
    Span* MapChunk(size_t pages);
    Span* NewSpanRecord();
    void DeleteSpanRecord(Span* span);
    size_t NextBucketInUse(size_t from) const; // NUM_BUCKETS when none from `from` on
    void ReleaseLocked(Span* span);

    std::mutex pageMutex;
    PageMap pageMap;
    static constexpr size_t BUCKET_WORDS = (NUM_BUCKETS + 63) / 64;
    Span* freeSpans[NUM_BUCKETS] = {};        // null-ended lists through next/prev
    uint64_t bucketsInUse[BUCKET_WORDS] = {}; // bit b: freeSpans[b] is not empty
    Span* spareRecords = nullptr;             // recycled Span records, through next
    char* recordCursor = nullptr;             // unused part of the last record block
    char* recordLimit = nullptr;
    size_t mappedBytes = 0;
    size_t freePages = 0;
    size_t spansInUse = 0;
};

} // namespace VorneRuntime
