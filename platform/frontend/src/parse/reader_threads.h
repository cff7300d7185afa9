// The reader's threads: how many, and a loop of work items over them.
#pragma once

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "quorvel/parse/parser.h"

namespace Quorvel {

// `options.sectionThreads`, or when 0 half the cores this process may run on (at least one).
std::size_t ReaderThreads(const ParseOptions& options);

// Runs `work(k)` for every k below `count` on up to `threads` threads, the calling one among them
// (alone when no thread can be started). `work` must not throw.
template <typename Work>
void RunOnThreads(std::size_t count, std::size_t threads, const Work& work)
{
    std::atomic<std::size_t> next{0};
    auto loop = [&]() noexcept {
        for (std::size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            work(k);
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = threads < count ? threads : count;
    // Reserved first: once a helper runs, nothing may throw before the joins.
    helpers.reserve(wanted > 1 ? wanted - 1 : 0);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(loop);
        } catch (const std::system_error&) {
            break;
        }
    }
    loop();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace Quorvel
