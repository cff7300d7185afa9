// ThreadCache: refill with slow start, batched return, and the per-thread instance.
#include "runtime/src/thread_cache.h"

#include <pthread.h>

#include <new>

#include "runtime/src/central_cache.h"

namespace VorneRuntime {

// Moves blocks between a thread's free lists and the central cache, and ties each ThreadCache to
// its thread. CreateLocal stores the cache twice: in localThreadCache for quick reads, and under a
// pthread key whose destructor deletes it at thread exit, which hands its remaining blocks back.
__thread ThreadCache* localThreadCache __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

void DestroyThreadCache(void* cache)
{
    // Cleared before the delete, so that a later thread-exit destructor calling Local gets a new
    // cache and not the deleted one.
    localThreadCache = nullptr;
    delete static_cast<ThreadCache*>(cache);
}

pthread_key_t CacheKey()
{
    static pthread_key_t key = [] {
        pthread_key_t k;
        int rc = pthread_key_create(&k, DestroyThreadCache);
        VRT_CHECK(rc == 0);
        return k;
    }();
    return key;
}

} // namespace

ThreadCache& ThreadCache::CreateLocal()
{
    pthread_key_t key = CacheKey();
    ThreadCache* cache = new (std::nothrow) ThreadCache();
    VRT_CHECK(cache != nullptr);
    pthread_setspecific(key, cache);
    localThreadCache = cache;
    return *cache;
}

ThreadCache::~ThreadCache()
{
    for (size_t index = 0; index < NUM_CLASSES; ++index) {
        if (!freeLists[index].Empty()) {
            ReturnToCentralCache(freeLists[index], SizeClass::ClassSize(index));
        }
    }
}

void* ThreadCache::FetchFromCentralCache(size_t index, size_t alignBytes)
{
    VRT_CHECK(alignBytes >= MIN_ALIGN_NUM);
    VRT_CHECK(alignBytes != 0);
    FreeList& list = freeLists[index];
    size_t batchNum = SizeClass::NumMoveSize(alignBytes);
    if (list.maxSize < batchNum) {
        batchNum = list.maxSize;
    }
    // A fetch capped by maxSize raises it by one: for 1024-byte blocks the batch limit is 256, so
    // maxSize 3 fetches 3 and becomes 4, and growth here ends at 257.
    if (list.maxSize == batchNum) {
        list.maxSize += 1;
    }
    void* begin = nullptr;
    void* end = nullptr;
    size_t actualNum = CentralCache::instance.FetchRangeObj(begin, end, batchNum, alignBytes);
    VRT_CHECK(actualNum > 0);
    if (actualNum == 1) {
        VRT_CHECK(begin == end);
        return begin;
    }
    // begin goes to the caller; the other actualNum - 1 blocks stay in the list.
    list.PushAtFront(GetNextObj(begin), end, actualNum - 1);
    return begin;
}

void ThreadCache::ReturnToCentralCache(FreeList& list, size_t bytes)
{
    VRT_CHECK(bytes > 0);
    void* start = nullptr;
    list.PopAtFront(start, list.size);
    CentralCache::instance.ReleaseListToSpans(start, SizeClass::Index(bytes));
}

} // namespace VorneRuntime
