// The analysis pool.
#include "on_threads.h"
#include "quorvel/sema/sema.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace Quorvel::Sema {

namespace {
constexpr std::size_t MAX_ANALYSIS_THREADS = 8;
} // namespace

void RunOnThreads(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job)
{
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                job(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> started;
    const std::size_t wanted = std::min(threads, count);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            started.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: those started and the caller share the jobs.
            break;
        }
    }
    work();
    for (auto& t : started) {
        t.join();
    }
    for (auto& e : errors) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

} // namespace Quorvel::Sema

namespace Quorvel {

std::size_t AnalysisThreads(std::size_t setting)
{
    if (setting != 0) {
        return setting;
    }
    // Two of the cores for the rest of the run; the others shared by the two packages.
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores > 2 ? (cores - 2) / 2 : 1, 1, Sema::MAX_ANALYSIS_THREADS);
}

} // namespace Quorvel
