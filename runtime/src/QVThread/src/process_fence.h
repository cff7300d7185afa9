// Asymmetric fences: a rarely taken side (ProcessFence) pays for a barrier on every thread of the
// process, so that the often taken side needs only a compiler barrier (LightFence) between a
// store and a later load. A thread's stores before its LightFence are seen by whoever returns
// from a ProcessFence started after them, or else that thread's loads after its LightFence see
// every store made before the ProcessFence.
#pragma once

#include <atomic>

namespace Quorvel::Scheduler {

// True when the process may rely on ProcessFence: the first call registers the process for
// private expedited membarrier. False where the kernel or an emulator lacks it, off Linux, and
// always under ThreadSanitizer (it does not model the barrier): callers then keep full fences.
bool ProcessFenceAvailable();

// Every other thread of the process has passed a full barrier when it returns true. False when
// the call failed (never after ProcessFenceAvailable() gave true, short of a kernel fault).
bool ProcessFence();

inline void LightFence()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Test control: the system call (membarrier(cmd, flags) by default). Setting it forgets the
// registration, so the next ProcessFenceAvailable() asks again.
using MembarrierCall = long (*)(int cmd, unsigned flags);
void SetMembarrierCall(MembarrierCall call);

} // namespace Quorvel::Scheduler
