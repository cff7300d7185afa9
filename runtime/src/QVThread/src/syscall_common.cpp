// The blocking wrappers of every target.
#include "runtime/src/QVThread/src/syscall_common.h"

#include <fcntl.h>
#include <unistd.h>

#include "runtime/src/QVThread/src/page_size.h"
#include "runtime/src/QVThread/src/syscall_impl.h"

// Passes libc calls that can block to Bracketed as lambdas, which capture the arguments by
// reference and are used up before the wrapper returns. Freeing an address list is called
// directly.
QV_PAGE_SIZE_CONSTRUCTOR()

using Quorvel::Scheduler::Bracketed;

QV_SCHED_API int QV_SyscallClose(int fd)
{
    return Bracketed([&] { return close(fd); });
}

QV_SCHED_API int QV_SyscallOpen(const char* path, int flags, mode_t mode)
{
    // `mode` is always passed on; open ignores it unless the flags can create a file.
    return Bracketed([&] { return open(path, flags, mode); });
}

QV_SCHED_API int QV_SyscallRead(int fd, void* buffer, size_t length)
{
    return Bracketed([&] { return read(fd, buffer, length); });
}

QV_SCHED_API int QV_SyscallWrite(int fd, const void* buffer, size_t length)
{
    return Bracketed([&] { return write(fd, buffer, length); });
}

QV_SCHED_API int QV_SyscallSleep(unsigned int seconds)
{
    // sleep returns the seconds left when a signal interrupts it, so a nonzero value is not an
    // error code.
    return Bracketed([&] { return sleep(seconds); });
}

QV_SCHED_API int QV_SyscallUsleep(useconds_t microseconds)
{
    return Bracketed([&] { return usleep(microseconds); });
}

QV_SCHED_API int QV_SyscallGetAddrInfo(const char* node, const char* service, const struct addrinfo* hints,
                                       struct addrinfo** result)
{
    // Failures come back as getaddrinfo's own EAI codes, not as -1 with errno.
    return Bracketed([&] { return getaddrinfo(node, service, hints, result); });
}

QV_SCHED_API int QV_SyscallGetNameInfo(const struct sockaddr* address, socklen_t length, char* host,
                                       socklen_t hostLength, char* service, socklen_t serviceLength, int flags)
{
    return Bracketed([&] { return getnameinfo(address, length, host, hostLength, service, serviceLength, flags); });
}

QV_SCHED_API int QV_SyscallFreeAddrInfo(struct addrinfo* list)
{
    freeaddrinfo(list);
    // freeaddrinfo returns nothing, so the result is fixed.
    return 0;
}
