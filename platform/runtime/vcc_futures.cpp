// Futures: completion and waiting on a wait queue kept in the future object's runtime part (the
// payload after the package's three fields; the object is pinned, so the queue never moves).
// Futures are never freed (the heap frees nothing), so their queues are never deleted.
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/runtime/vcc_entry_points.h"
#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/waitqueue.h"

namespace {

struct FutureRuntimePart {
    std::atomic<int32_t> complete;
    int32_t reserved;
    Waitqueue queue;
};

// The object's header word, the package's three fields, then the part.
constexpr size_t PACKAGE_BYTES = sizeof(uintptr_t) + 3 * sizeof(void*);
constexpr size_t PART_OFFSET = (PACKAGE_BYTES + alignof(FutureRuntimePart) - 1) / alignof(FutureRuntimePart) *
    alignof(FutureRuntimePart);
constexpr size_t FUTURE_PAYLOAD = 160;
static_assert(PART_OFFSET + sizeof(FutureRuntimePart) <= sizeof(uintptr_t) + FUTURE_PAYLOAD,
              "the runtime part fits the future's payload");

FutureRuntimePart* PartOf(void* future)
{
    return reinterpret_cast<FutureRuntimePart*>(static_cast<char*>(future) + PART_OFFSET);
}

// Refuses a park once the future has completed (run under the queue's lock).
bool Completed(void* arg)
{
    return static_cast<FutureRuntimePart*>(arg)->complete.load(std::memory_order_acquire) != 0;
}

int64_t NowNs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Off a user thread nobody can park: the waiter looks again every 100 us.
void PollUntilComplete(FutureRuntimePart* part, int64_t timeoutNs)
{
    constexpr int64_t STEP_NS = 100 * 1000;
    const int64_t start = NowNs();
    while (!Completed(part)) {
        int64_t left = timeoutNs == INT64_MAX ? STEP_NS : timeoutNs - (NowNs() - start);
        if (left <= 0) {
            return;
        }
        QV_TimerSleep(left < STEP_NS ? left : STEP_NS);
    }
}

} // namespace

void QV_VCC_FutureInit(void* future)
{
    FutureRuntimePart* part = PartOf(future);
    part->complete.store(0);
    QV_WaitqueueNew(&part->queue);
}

bool QV_VCC_FutureIsComplete(void* future)
{
    return Completed(PartOf(future));
}

bool QV_VCC_FutureWait(void* future, int64_t timeoutNs)
{
    FutureRuntimePart* part = PartOf(future);
    if (timeoutNs > 0 && !Completed(part)) {
        if (QV_QVThreadSelf() != nullptr) {
            QV_WaitqueuePark(&part->queue, timeoutNs, Completed, part, false);
        } else {
            PollUntilComplete(part, timeoutNs);
        }
    }
    return Completed(part);
}

void QV_VCC_FutureNotifyAll(void* future)
{
    FutureRuntimePart* part = PartOf(future);
    // Set before the wake: a waiter either sees it in its check or is queued for the wake.
    part->complete.store(1, std::memory_order_release);
    QV_WaitqueueWakeAll(&part->queue, nullptr, nullptr);
}
