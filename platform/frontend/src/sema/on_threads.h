// A small pool for the analysis: jobs taken in index order by a few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace Quorvel::Sema {

// Runs job(0) .. job(count - 1), each once, on up to `threads` threads, the calling thread one of
// them; returns when all have ended. The exception of the lowest job that threw is rethrown then.
// Without the threads (too few to start, or one asked for) the jobs run in turn on the caller.
void RunOnThreads(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job);

} // namespace Quorvel::Sema
