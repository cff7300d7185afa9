// The reader's thread count.
#include "reader_threads.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Quorvel {

namespace {

std::size_t UsableCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

std::size_t ReaderThreads(const ParseOptions& options)
{
    if (options.sectionThreads != 0) {
        return options.sectionThreads;
    }
    // Half: the two versions of a comparison are read at the same time.
    static const std::size_t threads = UsableCores() / 2 > 1 ? UsableCores() / 2 : 1;
    return threads;
}

} // namespace Quorvel
