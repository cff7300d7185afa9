// The allocator under measurement, chosen at build time: Alloc(bytes) and the sized Free(p, bytes)
// (plain free where the allocator offers no sized form).
#pragma once

#include <cstddef>
#include <cstdlib>

#if defined(QV_BENCH_BACKEND_VORNE)
#include "runtime/src/thread_cache.h"
// The first backend macro that is defined picks one set of inline wrappers, so a benchmark reaches
// its allocator without run-time dispatch; with none defined the build stops at the #error.
// Callers keep the byte count of each block and pass it back to Free, because several backends use
// it in the release.
inline const char* BackendName()
{
    return "vorne";
}
inline void* Alloc(size_t n)
{
    return VorneRuntime::ThreadCache::Local().Allocate(n);
}
inline void Free(void* p, size_t n)
{
    VorneRuntime::ThreadCache::Local().Deallocate(p, n);
}
#elif defined(QV_BENCH_BACKEND_GLIBC)
inline const char* BackendName()
{
    return "glibc";
}
inline void* Alloc(size_t n)
{
    return std::malloc(n);
}
// The size is left unnamed because std::free takes the pointer alone.
inline void Free(void* p, size_t)
{
    std::free(p);
}
#elif defined(QV_BENCH_BACKEND_JEMALLOC)
#include <jemalloc/jemalloc.h>
inline const char* BackendName()
{
    return "jemalloc";
}
inline void* Alloc(size_t n)
{
    return malloc(n);
}
inline void Free(void* p, size_t n)
{
    // The size must be the one requested from malloc; the 0 passes no flags.
    sdallocx(p, n, 0);
}
#elif defined(QV_BENCH_BACKEND_TCMALLOC)
#include <gperftools/tcmalloc.h>
inline const char* BackendName()
{
    return "tcmalloc";
}
inline void* Alloc(size_t n)
{
    return tc_malloc(n);
}
inline void Free(void* p, size_t n)
{
    tc_free_sized(p, n);
}
#elif defined(QV_BENCH_BACKEND_MIMALLOC)
#include <mimalloc.h>
inline const char* BackendName()
{
    return "mimalloc";
}
inline void* Alloc(size_t n)
{
    return mi_malloc(n);
}
inline void Free(void* p, size_t n)
{
    mi_free_size(p, n);
}
#else
#error "no allocator backend selected"
#endif
