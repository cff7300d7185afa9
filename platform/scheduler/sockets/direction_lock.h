// The lock of one direction of a socket: held across a wait, so a user thread that finds it
// taken parks on the lock's wait queue and its processor runs other threads (a pthread mutex
// would keep the processor while it blocks). OS threads that are no user threads spin on it,
// yielding.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/scheduler/sockets/sockets_seam.h"

namespace Quorvel::Scheduler {

class DirectionLock {
public:
    // `closing` ends every wait for the lock once set (Lock then reports the close).
    bool Init(const std::atomic<bool>* closing);
    void Destroy();
    // 0, or SCHDFD_ERR_CLOSED once the descriptor is closing.
    int Lock();
    void Unlock();
    bool HeldByCaller() const;
    // Wakes every thread parked for the lock (after `closing` is set).
    void WakeAll();

private:
    static bool Refuse(void* lock);
    std::atomic<uintptr_t> owner_{0}; // 0 free, else the holder's token
    const std::atomic<bool>* closing_ = nullptr;
    Waitqueue queue_;
};

} // namespace Quorvel::Scheduler
