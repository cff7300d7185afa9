// The fd layer's record of one descriptor, shared by its table and its waits.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/scheduler/sockets/direction_lock.h"
#include "platform/scheduler/sockets/sockets_seam.h"

namespace Quorvel::Scheduler {

struct SchdfdRecord {
    int fd = -1;
    // The table's reference (dropped by the close) and one per hold. The last drop deletes the
    // descriptor from the netpoll, closes it and frees the record.
    std::atomic<int32_t> refs{1};
    std::atomic<bool> closing{false};
    std::atomic<int32_t> kind{-1};
    std::mutex netpollMutex;            // the netpoll add, and the close's read of `pd`
    std::atomic<PollDesc*> pd{nullptr}; // set once by the netpoll add
    QV_Schedule* schedule = nullptr;    // whose netpoll `pd` is in (set with `pd`)
    DirectionLock locks[2];             // SHCDPOLL_READ, SHCDPOLL_WRITE
};

inline DirectionLock& LockOf(SchdfdRecord* record, SchdpollEventType direction)
{
    return record->locks[direction == SHCDPOLL_READ ? 0 : 1];
}

// Adds the record's descriptor to the calling user thread's schedule's netpoll once.
int SchdfdNetpollAddRecord(SchdfdRecord* record);
// A counted hold that also finds a record being closed (for unlocks and lock holders' waits).
SchdfdRecord* SchdfdPeek(int fd);

} // namespace Quorvel::Scheduler
