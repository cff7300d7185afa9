// The Linux-only blocking wrappers.
#include "runtime/src/QVThread/src/syscall_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>

#include "runtime/src/QVThread/src/page_size.h"
#include "runtime/src/QVThread/src/syscall_impl.h"

// Runs Linux descriptor, socket, sleep and wait calls so that a user thread blocked in the kernel
// does not hold up its processor. Each wrapper puts the C library call in a lambda, which
// Bracketed runs between QV_SyscallEnter and QV_SyscallExit. The lambdas capture by reference,
// which works because Bracketed calls them before the wrapper returns. No wrapper retries, so
// EINTR and short transfers reach the caller.
QV_PAGE_SIZE_CONSTRUCTOR()

using Quorvel::Scheduler::Bracketed;

QV_SCHED_API int QV_SyscallReadv(int fd, const struct iovec* iov, int count)
{
    // The ssize_t result is narrowed to int without loss, as Linux moves at most 0x7ffff000
    // (2147479552) bytes per call, below the int limit of 2147483647.
    return Bracketed([&] { return readv(fd, iov, count); });
}

QV_SCHED_API int QV_SyscallWritev(int fd, const struct iovec* iov, int count)
{
    return Bracketed([&] { return writev(fd, iov, count); });
}

QV_SCHED_API int QV_SyscallFcntl(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    // Read before the hand-off, so that the lambda needs only the saved word and the argument list
    // is already closed when the call blocks.
    void* word = va_arg(args, void*);
    va_end(args);
    return Bracketed([&] { return fcntl(fd, command, word); });
}

QV_SCHED_API int QV_SyscallDup(int fd)
{
    return Bracketed([&] { return dup(fd); });
}

QV_SCHED_API int QV_SyscallDup3(int fd, int target, int flags)
{
    // Unlike dup2, which returns the target when both descriptors are equal, dup3 fails with
    // EINVAL in that case.
    return Bracketed([&] { return dup3(fd, target, flags); });
}

QV_SCHED_API int QV_SyscallNanoSleep(const struct timespec* request, struct timespec* remain)
{
    return Bracketed([&] { return nanosleep(request, remain); });
}

QV_SCHED_API int QV_SyscallConnect(int fd, const struct sockaddr* address, socklen_t length)
{
    return Bracketed([&] { return connect(fd, address, length); });
}

QV_SCHED_API int QV_SyscallRecv(int fd, void* buffer, size_t length, int flags)
{
    return Bracketed([&] { return recv(fd, buffer, length, flags); });
}

QV_SCHED_API int QV_SyscallRecvFrom(int fd, void* buffer, size_t length, int flags, struct sockaddr* from,
                                    socklen_t* fromLength)
{
    return Bracketed([&] { return recvfrom(fd, buffer, length, flags, from, fromLength); });
}

QV_SCHED_API int QV_SyscallRecvMsg(int fd, struct msghdr* message, int flags)
{
    return Bracketed([&] { return recvmsg(fd, message, flags); });
}

QV_SCHED_API int QV_SyscallSend(int fd, const void* buffer, size_t length, int flags)
{
    return Bracketed([&] { return send(fd, buffer, length, flags); });
}

QV_SCHED_API int QV_SyscallSendTo(int fd, const void* buffer, size_t length, int flags, const struct sockaddr* to,
                                  socklen_t toLength)
{
    return Bracketed([&] { return sendto(fd, buffer, length, flags, to, toLength); });
}

QV_SCHED_API int QV_SyscallSendMsg(int fd, const struct msghdr* message, int flags)
{
    return Bracketed([&] { return sendmsg(fd, message, flags); });
}

QV_SCHED_API int QV_SyscallGetSockOpt(int fd, int level, int name, void* value, socklen_t* length)
{
    return Bracketed([&] { return getsockopt(fd, level, name, value, length); });
}

QV_SCHED_API int QV_SyscallSetSockOpt(int fd, int level, int name, const void* value, socklen_t length)
{
    return Bracketed([&] { return setsockopt(fd, level, name, value, length); });
}

QV_SCHED_API int QV_SyscallDup2(int fd, int target)
{
    return Bracketed([&] { return dup2(fd, target); });
}

QV_SCHED_API int QV_SyscallPoll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    return Bracketed([&] { return poll(fds, count, timeoutMs); });
}

QV_SCHED_API int QV_SyscallSelect(int count, fd_set* readable, fd_set* writable, fd_set* failed,
                                  struct timeval* timeout)
{
    // The sets and, on Linux, the timeout are overwritten by the call, so a caller that loops must
    // fill them again each time.
    return Bracketed([&] { return select(count, readable, writable, failed, timeout); });
}
