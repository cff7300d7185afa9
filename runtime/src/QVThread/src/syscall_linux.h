// Blocking Linux calls bracketed with the system-call hand-off: each returns the call's result
// as a 32-bit int and leaves errno as the call set it. Off a user thread they are plain calls.
#pragma once

#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>

#include "platform/scheduler/sched_export.h"

QV_SCHED_API int QV_SyscallReadv(int fd, const struct iovec* iov, int count);
QV_SCHED_API int QV_SyscallWritev(int fd, const struct iovec* iov, int count);
// Forwards exactly one argument word after the command.
QV_SCHED_API int QV_SyscallFcntl(int fd, int command, ...);
QV_SCHED_API int QV_SyscallDup(int fd);
QV_SCHED_API int QV_SyscallDup3(int fd, int target, int flags);
QV_SCHED_API int QV_SyscallNanoSleep(const struct timespec* request, struct timespec* remain);
QV_SCHED_API int QV_SyscallConnect(int fd, const struct sockaddr* address, socklen_t length);
QV_SCHED_API int QV_SyscallRecv(int fd, void* buffer, size_t length, int flags);
QV_SCHED_API int QV_SyscallRecvFrom(int fd, void* buffer, size_t length, int flags, struct sockaddr* from,
                                    socklen_t* fromLength);
QV_SCHED_API int QV_SyscallRecvMsg(int fd, struct msghdr* message, int flags);
QV_SCHED_API int QV_SyscallSend(int fd, const void* buffer, size_t length, int flags);
QV_SCHED_API int QV_SyscallSendTo(int fd, const void* buffer, size_t length, int flags, const struct sockaddr* to,
                                  socklen_t toLength);
QV_SCHED_API int QV_SyscallSendMsg(int fd, const struct msghdr* message, int flags);
QV_SCHED_API int QV_SyscallGetSockOpt(int fd, int level, int name, void* value, socklen_t* length);
QV_SCHED_API int QV_SyscallSetSockOpt(int fd, int level, int name, const void* value, socklen_t length);
QV_SCHED_API int QV_SyscallDup2(int fd, int target);
QV_SCHED_API int QV_SyscallPoll(struct pollfd* fds, nfds_t count, int timeoutMs);
QV_SCHED_API int QV_SyscallSelect(int count, fd_set* readable, fd_set* writable, fd_set* failed,
                                  struct timeval* timeout);
