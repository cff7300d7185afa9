// The runtime's Concurrency.
#include "platform/runtime/runtime_concurrency.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace VorneRuntime {

namespace {

std::atomic<Concurrency*> gConcurrency{nullptr};

uint32_t OnlineProcessors()
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; the schedule then gets one processor.
    return online > 0 ? static_cast<uint32_t>(online) : 1;
}

} // namespace

Concurrency& RuntimeConcurrency()
{
    static std::once_flag once;
    // Concurrent first callers wait here until Init has finished, so the load below cannot yield
    // null.
    std::call_once(once, [] {
        auto* concurrency = new Concurrency(); // lives as long as the schedule's threads
        concurrency->Init(ConcurrencyParam{0, 0, OnlineProcessors()}, RUNTIME_SCHEDULE_TYPE);
        // Stored only after Init, so RuntimeConcurrencyIfMade returns null during initialisation
        // and never a half-initialised object.
        gConcurrency.store(concurrency, std::memory_order_release);
    });
    return *gConcurrency.load(std::memory_order_acquire);
}

Concurrency* RuntimeConcurrencyIfMade()
{
    return gConcurrency.load(std::memory_order_acquire);
}

} // namespace VorneRuntime
