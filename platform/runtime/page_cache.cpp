// PageCache: chunk mapping, span splitting, coalescing and the page map.
#include "platform/runtime/page_cache.h"

#include <sys/mman.h>

#include <new>

#include "platform/runtime/check.h"

namespace VorneRuntime {

// Constant-initialised: usable before any dynamic initialisation.
constinit PageCache PageCache::instance;

namespace {

constexpr size_t RECORD_BLOCK_BYTES = 64 * 1024;

// Anonymous memory arrives zeroed, and the page map relies on that: a fresh Mid or Leaf starts
// with null entries and needs no constructor.
void* MapAnonymous(size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    VRT_CHECK_DETAIL(p != MAP_FAILED, "PageCache: mmap of %zu bytes failed", bytes);
    return p;
}

} // namespace

void PageMap::SetRange(uint64_t first, uint64_t count, Span* span)
{
    if (count == 0) {
        return;
    }
    // Checking the last page covers the lower ones. A zero count has already returned, so the
    // subtraction does not step below first.
    VRT_CHECK(((first + count - 1) >> PAGE_BITS) == 0);
    constexpr uint64_t LEAF_PAGES = uint64_t{1} << LEAF_BITS;
    uint64_t page = first;
    uint64_t end = first + count;
    while (page < end) {
        Mid*& mid = root[page >> (LEAF_BITS + MID_BITS)];
        if (mid == nullptr) {
            // Release order puts the zeroed node before the pointer to it, because lookups take no
            // lock. Writers are serialised by the page mutex.
            __atomic_store_n(&mid, static_cast<Mid*>(MapAnonymous(sizeof(Mid))), __ATOMIC_RELEASE);
        }
        Leaf*& leaf = mid->leaves[(page >> LEAF_BITS) & ((size_t{1} << MID_BITS) - 1)];
        if (leaf == nullptr) {
            __atomic_store_n(&leaf, static_cast<Leaf*>(MapAnonymous(sizeof(Leaf))), __ATOMIC_RELEASE);
        }
        // The pages of this leaf.
        uint64_t leafEnd = (page | (LEAF_PAGES - 1)) + 1;
        // Each round stays within one leaf. If LEAF_PAGES were 8, first 5 and count 16 would run
        // as 5-7, 8-15 and 16-20.
        uint64_t stop = leafEnd < end ? leafEnd : end;
        for (; page < stop; ++page) {
            __atomic_store_n(&leaf->spans[page & (LEAF_PAGES - 1)], span, __ATOMIC_RELEASE);
        }
    }
}

Span* PageCache::NewSpanRecord()
{
    Span* span = spareRecords;
    if (span != nullptr) {
        spareRecords = span->next;
    } else {
        // True on first use and when the block's tail is too short for a record; that tail is
        // dropped.
        if (recordCursor == nullptr || recordLimit - recordCursor < static_cast<ptrdiff_t>(sizeof(Span))) {
            recordCursor = static_cast<char*>(MapAnonymous(RECORD_BLOCK_BYTES));
            recordLimit = recordCursor + RECORD_BLOCK_BYTES;
        }
        span = reinterpret_cast<Span*>(recordCursor);
        recordCursor += sizeof(Span);
    }
    return new (span) Span();
}

// Record memory is only recycled, never unmapped. The span must already be out of its free list,
// since next is reused here.
void PageCache::DeleteSpanRecord(Span* span)
{
    span->next = spareRecords;
    spareRecords = span;
}

void PageCache::InsertFree(Span* span)
{
    // 600 pages land in bucket 512, which is bit 0 of word 8.
    size_t bucket = BucketOf(span->pageNum);
    bucketsInUse[bucket / 64] |= uint64_t{1} << (bucket % 64);
    Span*& head = freeSpans[bucket];
    span->prev = nullptr;
    span->next = head;
    if (head != nullptr) {
        head->prev = span;
    }
    head = span;
    freePages += span->pageNum;
    // A free span is found by its neighbours through its first and last pages.
    pageMap.Set(span->pageId, span);
    pageMap.Set(span->pageId + span->pageNum - 1, span);
}

// Must run before pageNum changes, because the bucket and freePages are worked out from it. The
// page map entries are left to the caller.
void PageCache::RemoveFree(Span* span)
{
    if (span->prev != nullptr) {
        span->prev->next = span->next;
    } else {
        size_t bucket = BucketOf(span->pageNum);
        freeSpans[bucket] = span->next;
        if (span->next == nullptr) {
            bucketsInUse[bucket / 64] &= ~(uint64_t{1} << (bucket % 64));
        }
    }
    if (span->next != nullptr) {
        span->next->prev = span->prev;
    }
    span->next = nullptr;
    span->prev = nullptr;
    freePages -= span->pageNum;
}

size_t PageCache::NextBucketInUse(size_t from) const
{
    for (size_t word = from / 64; word < BUCKET_WORDS; ++word) {
        uint64_t bits = bucketsInUse[word];
        if (word == from / 64) {
            // Only the first word is masked. From 70, bits 6 and up of word 1 remain, and a set
            // bit 9 gives bucket 73.
            bits &= ~uint64_t{0} << (from % 64);
        }
        if (bits != 0) {
            return word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
        }
    }
    return NUM_BUCKETS;
}

Span* PageCache::TakeFree(size_t pages)
{
    for (size_t bucket = NextBucketInUse(BucketOf(pages)); bucket < NUM_BUCKETS; bucket = NextBucketInUse(bucket + 1)) {
        for (Span* span = freeSpans[bucket]; span != nullptr; span = span->next) {
            // Below the last bucket the first span fits. The last one mixes sizes, so a request
            // for 600 pages must pass over a span of 520.
            if (span->pageNum >= pages) {
                RemoveFree(span);
                return span;
            }
        }
    }
    return nullptr;
}

// The new span is in neither a free list nor the page map; NewSpan does the rest.
Span* PageCache::MapChunk(size_t pages)
{
    size_t chunkPages = pages > CHUNK_PAGES ? pages : CHUNK_PAGES;
    size_t bytes = chunkPages << PAGE_SHIFT;
    void* base = MapAnonymous(bytes);
    mappedBytes += bytes;
    Span* span = NewSpanRecord();
    span->pageId = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(base) >> PAGE_SHIFT);
    span->pageNum = chunkPages;
    return span;
}

Span* PageCache::NewSpan(size_t pages)
{
    VRT_CHECK(pages > 0);
    Span* span = TakeFree(pages);
    if (span == nullptr) {
        span = MapChunk(pages);
    }
    // Three pages from a 512-page span at page 1000 leave 1000-1002 in use and a free span of 509
    // pages at 1003.
    if (span->pageNum > pages) {
        // Hand out the front, keep the rest free.
        Span* rest = NewSpanRecord();
        rest->pageId = span->pageId + pages;
        rest->pageNum = span->pageNum - pages;
        span->pageNum = pages;
        InsertFree(rest);
    }
    span->isUse = true;
    span->useCount = 0;
    span->freeBlocks = nullptr;
    span->next = nullptr;
    span->prev = nullptr;
    // A free span has only its end pages mapped, so the whole range is written to let an address
    // on an inner page find the span.
    pageMap.SetRange(span->pageId, span->pageNum, span);
    ++spansInUse;
    return span;
}

void PageCache::ReleaseSpanToPageCache(Span* span)
{
    VRT_CHECK(span != nullptr);
    std::lock_guard<std::mutex> lock(pageMutex);
    ReleaseLocked(span);
}

void PageCache::ReleaseLocked(Span* span)
{
    // Stops a second release of the same span before the counters and lists are touched.
    VRT_CHECK(span->isUse);
    --spansInUse;
    span->isUse = false;
    span->useCount = 0;
    span->freeBlocks = nullptr;
    // Interior pages of a free span map to nothing.
    if (span->pageNum > 2) {
        pageMap.SetRange(span->pageId + 1, span->pageNum - 2, nullptr);
    }
    Span* left = pageMap.Get(span->pageId - 1);
    // The left neighbour must be free and end exactly where this span starts. With 100-103 free
    // and 104-105 released, entries 103 and 104 are cleared and the span becomes 100-105.
    if (left != nullptr && !left->isUse && left->pageId + left->pageNum == span->pageId) {
        // Unlinked while pageNum still names its bucket; InsertFree files the merged span under
        // its new size.
        RemoveFree(left);
        pageMap.Set(left->pageId + left->pageNum - 1, nullptr);
        pageMap.Set(span->pageId, nullptr);
        left->pageNum += span->pageNum;
        DeleteSpanRecord(span);
        span = left;
    }
    uint64_t after = span->pageId + span->pageNum;
    Span* right = pageMap.Get(after);
    // Runs after the left merge, so one release can join three spans. Clearing an entry that is
    // still an end page does no harm, as InsertFree sets both ends again.
    if (right != nullptr && !right->isUse && right->pageId == after) {
        RemoveFree(right);
        pageMap.Set(after - 1, nullptr);
        pageMap.Set(right->pageId, nullptr);
        span->pageNum += right->pageNum;
        DeleteSpanRecord(right);
    }
    InsertFree(span);
}

PageCacheStats PageCache::GetStats()
{
    // One lock for all three figures, so they describe the same moment.
    std::lock_guard<std::mutex> lock(pageMutex);
    PageCacheStats stats;
    stats.mappedBytes = mappedBytes;
    stats.freePages = freePages;
    stats.spansInUse = spansInUse;
    return stats;
}

} // namespace VorneRuntime
