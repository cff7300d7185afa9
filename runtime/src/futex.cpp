// System-call wrappers.
#include "runtime/src/futex.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace VorneRuntime {

// Calls the kernel by system-call number; as Futex passes a null time-out, a wait through it has
// no time limit.
long Futex(const volatile int* address, int op, int value)
{
    return syscall(SYS_futex, address, op, value, nullptr, nullptr, 0);
}

int64_t GetTid()
{
    return static_cast<int64_t>(syscall(SYS_gettid));
}

int64_t GetPid()
{
    return static_cast<int64_t>(syscall(SYS_getpid));
}

} // namespace VorneRuntime
