// ThreadCache: the per-thread front tier of the small-object allocator. Serves and takes back
// blocks of up to MAX_BYTES without locking; refills from and returns to the central cache in
// batches.
#pragma once

#include <cstddef>

#include "runtime/src/free_list.h"
#include "runtime/src/size_class.h"

namespace VorneRuntime {

class ThreadCache {
public:
    ThreadCache() = default;
    // Returns every block still held to the central cache.
    ~ThreadCache();
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;

    // The calling thread's cache, created on first use and emptied when the thread ends.
    static ThreadCache& Local();
    static ThreadCache& CreateLocal();

    // A block of at least bytes bytes (1..MAX_BYTES); never null.
    void* Allocate(size_t bytes);
    // Gives back a block obtained for bytes (or any size of the same class).
    void Deallocate(void* ptr, size_t bytes);

    void* FetchFromCentralCache(size_t index, size_t alignBytes);
    void ReturnToCentralCache(FreeList& list, size_t bytes);

    const FreeList& ListOf(size_t index) const { return freeLists[index]; }

private:
    FreeList freeLists[NUM_CLASSES];
};

// The calling thread's cache; null until its first use. No dynamic initialisation, so reading it
// is one thread-pointer-relative load.
extern __thread ThreadCache* localThreadCache __attribute__((tls_model("initial-exec")));

inline ThreadCache& ThreadCache::Local()
{
    ThreadCache* cache = localThreadCache;
    if (__builtin_expect(cache != nullptr, 1)) {
        return *cache;
    }
    return CreateLocal();
}

inline void* ThreadCache::Allocate(size_t bytes)
{
    VRT_CHECK(bytes > 0);
    VRT_CHECK(bytes <= MAX_BYTES);
    size_t index = SizeClass::Index(bytes);
    FreeList& list = freeLists[index];
    if (list.Empty()) {
        return FetchFromCentralCache(index, SizeClass::RoundUp(bytes));
    }
    return list.Pop();
}

inline void ThreadCache::Deallocate(void* ptr, size_t bytes)
{
    VRT_CHECK(ptr != nullptr);
    VRT_CHECK(bytes > 0);
    VRT_CHECK(bytes <= MAX_BYTES);
    FreeList& list = freeLists[SizeClass::Index(bytes)];
    list.Push(ptr);
    if (list.size >= list.maxSize) {
        ReturnToCentralCache(list, bytes);
    }
}

} // namespace VorneRuntime
