// The OS-thread wake-up word: a futex that holds QV_GRANT_GIVEN once a processor has been
// handed over, or QV_GRANT_POLLING while its thread waits in the netpoll instead.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/scheduler/core_internal.h"

namespace Quorvel::Scheduler {

namespace {

long Futex(std::atomic<uint32_t>* word, int op, uint32_t value, const struct timespec* timeout = nullptr)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr, 0);
}

} // namespace

void Grant(QV_Thread* host)
{
    // Read before the grant: until then the thread cannot end, so its schedule is alive.
    int wakeFd = host->own->schedule->runq->wakeFd;
    uint32_t before = host->grant.exchange(QV_GRANT_GIVEN);
    if (before == QV_GRANT_POLLING) {
        Kick(wakeFd);
    } else if (before == QV_GRANT_WAITING && Tls()->thread != host) {
        Futex(&host->grant, FUTEX_WAKE_PRIVATE, 1);
    }
}

void WaitGrant(QV_Thread* host)
{
    while (host->grant.exchange(QV_GRANT_WAITING) != QV_GRANT_GIVEN) {
        Futex(&host->grant, FUTEX_WAIT_PRIVATE, QV_GRANT_WAITING);
    }
}

void WaitGrantFor(QV_Thread* host, long ns)
{
    struct timespec timeout = {ns / 1'000'000'000, ns % 1'000'000'000};
    Futex(&host->grant, FUTEX_WAIT_PRIVATE, QV_GRANT_WAITING, &timeout);
}

} // namespace Quorvel::Scheduler
