// The OS-thread wake-up word: a futex that holds 1 once a processor has been handed over.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/scheduler/core_internal.h"

namespace Quorvel::Scheduler {

namespace {

long Futex(std::atomic<uint32_t>* word, int op, uint32_t value)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, nullptr, nullptr, 0);
}

}  // namespace

void Grant(QV_Thread* host)
{
    host->grant.store(1, std::memory_order_release);
    Futex(&host->grant, FUTEX_WAKE_PRIVATE, 1);
}

void WaitGrant(QV_Thread* host)
{
    while (host->grant.exchange(0, std::memory_order_acq_rel) == 0) {
        Futex(&host->grant, FUTEX_WAIT_PRIVATE, 0);
    }
}

}  // namespace Quorvel::Scheduler
