// The reader's threads: how many, and a loop of work items over them.
#pragma once

#include <atomic>
#include <cstddef>

#include "quorvel/basic/work_threads.h"
#include "quorvel/parse/parser.h"

namespace Quorvel {

// `options.sectionThreads`, or when 0 half the cores this process may run on (at least one).
std::size_t ReaderThreads(const ParseOptions& options);

// Runs `work(k)` for every k below `count` on up to `threads` threads, the calling one among them
// (alone when no thread can be started). `work` must not throw.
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
