// Running one piece of work on a few threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Quorvel {

// The cores the process may run on (its affinity mask where there is one); at least one.
inline std::size_t UsableCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

// Runs `work` on the calling thread and on up to `threads - 1` helper threads at the same time, and
// returns once every run of it has returned. Fewer helpers run when the system starts fewer threads.
// `work` takes its share itself (say from an atomic counter) and must not throw.
template <typename Work>
void RunOnThreads(std::size_t threads, const Work& work)
{
    std::vector<std::thread> helpers;
    // Reserved first: once a helper runs, nothing may throw before the joins.
    helpers.reserve(threads > 1 ? threads - 1 : 0);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

// Runs `work(k)` once for every k below `count` on up to `threads` threads, the calling one among
// them, each thread taking the next k not yet taken. `work` must not throw.
template <typename Work>
void ForEachOnThreads(std::size_t count, std::size_t threads, const Work& work)
{
    std::atomic<std::size_t> next{0};
    RunOnThreads(threads < count ? threads : count, [&]() noexcept {
        for (std::size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            work(k);
        }
    });
}

} // namespace Quorvel
