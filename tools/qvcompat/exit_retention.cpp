// The never-freed holder of retained objects, reached from a global so that leak checkers see
// every retained object as reachable.
#include "tools/qvcompat/exit_retention.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "quorvel/basic/work_threads.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QV_LEAK_CHECKER 1
#endif
#endif
#ifdef QV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

bool retaining = false;
// Allocated on first use and never freed: no destructor of it runs at exit.
std::vector<void*>* retained = nullptr;
// The mapped ranges retained objects point from, kept the same way.
std::vector<std::pair<const void*, std::size_t>>* mapped = nullptr;

} // namespace

void RetainReleasedObjectsUntilExit()
{
    retaining = true;
}

bool RetainsReleasedObjectsUntilExit()
{
    return retaining;
}

std::size_t RetainedObjectCount()
{
    return retained != nullptr ? retained->size() : 0;
}

void ExitRetentionDetail::Retain(void* object)
{
    if (retained == nullptr) {
        retained = new std::vector<void*>();
    }
    retained->push_back(object);
}

void RetainMappedRange(const void* begin, std::size_t size)
{
    if (size != 0) {
        if (mapped == nullptr) {
            mapped = new std::vector<std::pair<const void*, std::size_t>>();
        }
        mapped->emplace_back(begin, size);
    }
#ifdef QV_LEAK_CHECKER
    if (size != 0) {
        __lsan_register_root_region(begin, size);
    }
#else
    (void)begin;
    (void)size;
#endif
}

bool DropRetainedMappedRanges()
{
#ifdef QV_LEAK_CHECKER
    return false;
#else
    if (mapped == nullptr) {
        return true;
    }
    // Pages are given back in pieces of this size, taken in turn by the threads.
    constexpr std::uintptr_t DROP_PIECE = std::uintptr_t{16} << 20;
    constexpr std::size_t DROP_THREADS = 4;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Whole pages inside the ranges only: a page a range shares with other data stays.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pieces;
    for (const auto& [begin, size] : *mapped) {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(begin);
        const std::uintptr_t end = (at + size) & ~(page - 1);
        for (std::uintptr_t from = (at + page - 1) & ~(page - 1); from < end; from += DROP_PIECE) {
            pieces.emplace_back(from, from + std::min(DROP_PIECE, end - from));
        }
    }
    Quorvel::ForEachOnThreads(pieces.size(), std::min(DROP_THREADS, Quorvel::UsableCores()), [&](std::size_t k) {
        madvise(reinterpret_cast<void*>(pieces[k].first), pieces[k].second - pieces[k].first, MADV_DONTNEED);
    });
    return true;
#endif
}
