// Asymmetric fences through membarrier(2), private expedited.
#include "runtime/src/QVThread/src/process_fence.h"

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_THREAD__)
// Wraps the membarrier system call behind two atomics: the call itself, which can be replaced, and
// a cached answer to whether it is usable. The first ProcessFenceAvailable queries the kernel and
// registers the process, and later ones read the cache. ProcessFence only issues the call, so the
// availability check has to come first.
#define QV_PROCESS_FENCE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_PROCESS_FENCE_TSAN 1
#endif
#endif
#if !defined(QV_PROCESS_FENCE_TSAN)
#define QV_PROCESS_FENCE_TSAN 0
#endif

namespace Quorvel::Scheduler {

namespace {

#if defined(__linux__)
constexpr int CMD_QUERY = MEMBARRIER_CMD_QUERY;
constexpr int CMD_FENCE = MEMBARRIER_CMD_PRIVATE_EXPEDITED;
constexpr int CMD_REGISTER = MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED;

long SystemMembarrier(int cmd, unsigned flags)
{
    return syscall(__NR_membarrier, cmd, flags, 0);
}
#else
// Distinct bits, so a replacement call can still satisfy Register off Linux: a query answer of 24
// has both 8 and 16 set.
constexpr int CMD_QUERY = 0;
constexpr int CMD_FENCE = 8;
constexpr int CMD_REGISTER = 16;

long SystemMembarrier(int, unsigned)
{
    return -1;
}
#endif

enum : int { UNKNOWN = 0, AVAILABLE = 1, UNAVAILABLE = 2 };

std::atomic<MembarrierCall> gCall{SystemMembarrier};
std::atomic<int> gState{UNKNOWN};

int Register()
{
    if (QV_PROCESS_FENCE_TSAN) {
        return UNAVAILABLE;
    }
    MembarrierCall call = gCall.load();
    long commands = call(CMD_QUERY, 0);
    // The answer is a bit mask, but a failure must be caught by its sign first: -1 has all bits
    // set and would pass both mask tests.
    if (commands < 0 || (commands & CMD_FENCE) == 0 || (commands & CMD_REGISTER) == 0) {
        return UNAVAILABLE;
    }
    return call(CMD_REGISTER, 0) == 0 ? AVAILABLE : UNAVAILABLE;
}

} // namespace

bool ProcessFenceAvailable()
{
    int state = gState.load(std::memory_order_acquire);
    if (state == UNKNOWN) {
        // Registering twice is harmless: racing first calls agree.
        state = Register();
        gState.store(state, std::memory_order_release);
    }
    return state == AVAILABLE;
}

bool ProcessFence()
{
    return gCall.load()(CMD_FENCE, 0) == 0;
}

void SetMembarrierCall(MembarrierCall call)
{
    gCall.store(call != nullptr ? call : SystemMembarrier);
    // Reset after the new call is stored, so a check that reads this UNKNOWN queries the new call.
    gState.store(UNKNOWN);
}

} // namespace Quorvel::Scheduler
