// Direction locks on wait queues. A parker's check runs under the queue's lock after it has
// counted itself as a waiter: an unlock that stores 0 and then finds no waiter counted cannot
// miss it, since the parker's check then sees the lock free and refuses the park.
#include "platform/scheduler/sockets/direction_lock.h"

#include <sched.h>
#include <time.h>

#include "platform/scheduler/scheduler.h"
#include "platform/scheduler/sockets/schdfd.h"

namespace Quorvel::Scheduler {

namespace {

thread_local char osThreadToken;

// The caller's identity as a holder: its user thread, or its OS thread off user threads.
uintptr_t CallerToken()
{
    QV_QVThread* self = QV_QVThreadSelf();
    return self != nullptr ? reinterpret_cast<uintptr_t>(self) : reinterpret_cast<uintptr_t>(&osThreadToken);
}

void Backoff(unsigned spins)
{
    if (spins < 64) {
        sched_yield();
        return;
    }
    timespec nap{0, 20000};
    nanosleep(&nap, nullptr);
}

} // namespace

bool DirectionLock::Init(const std::atomic<bool>* closing)
{
    closing_ = closing;
    return QV_WaitqueueNew(&queue_) == 0;
}

void DirectionLock::Destroy()
{
    // Every holder of the record has gone: nobody waits and no waker touches the queue.
    QV_WaitqueueDelete(&queue_);
}

bool DirectionLock::Refuse(void* arg)
{
    auto* lock = static_cast<DirectionLock*>(arg);
    return lock->owner_.load() == 0 || lock->closing_->load();
}

int DirectionLock::Lock()
{
    uintptr_t me = CallerToken();
    bool userThread = QV_QVThreadSelf() != nullptr;
    for (unsigned spins = 0;; ++spins) {
        if (closing_->load()) {
            return SCHDFD_ERR_CLOSED;
        }
        uintptr_t expected = 0;
        if (owner_.compare_exchange_strong(expected, me)) {
            return 0;
        }
        if (!userThread) {
            Backoff(spins);
            continue;
        }
        // 0: woken by an unlock or the close; refused: free or closing by now. Anything else
        // (no node could be had) retries after a yield.
        uint32_t parked = QV_WaitqueuePark(&queue_, WAITQUEUE_NO_TIMEOUT, Refuse, this, false);
        if (parked != 0 && parked != WAITQUEUE_ERR_REFUSED) {
            Backoff(spins);
        }
    }
}

void DirectionLock::Unlock()
{
    owner_.store(0);
    if (QV_WaitqueueWakePreparation(&queue_, nullptr, nullptr) == 0) {
        QV_WaitqueueWakeOne(&queue_, nullptr, nullptr);
    }
}

bool DirectionLock::HeldByCaller() const
{
    return owner_.load() == CallerToken();
}

void DirectionLock::WakeAll()
{
    if (QV_WaitqueueWakePreparation(&queue_, nullptr, nullptr) == 0) {
        QV_WaitqueueWakeAll(&queue_, nullptr, nullptr);
    }
}

} // namespace Quorvel::Scheduler
