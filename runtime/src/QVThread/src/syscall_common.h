// Blocking C library calls bracketed with the system-call hand-off, for every target: each
// returns the call's result as a 32-bit int and leaves errno as the call set it.
#pragma once

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

#include "platform/scheduler/sched_export.h"

QV_SCHED_API int QV_SyscallClose(int fd);
QV_SCHED_API int QV_SyscallOpen(const char* path, int flags, mode_t mode);
QV_SCHED_API int QV_SyscallRead(int fd, void* buffer, size_t length);
QV_SCHED_API int QV_SyscallWrite(int fd, const void* buffer, size_t length);
QV_SCHED_API int QV_SyscallSleep(unsigned int seconds);
QV_SCHED_API int QV_SyscallUsleep(useconds_t microseconds);
QV_SCHED_API int QV_SyscallGetAddrInfo(const char* node, const char* service, const struct addrinfo* hints,
                                       struct addrinfo** result);
QV_SCHED_API int QV_SyscallGetNameInfo(const struct sockaddr* address, socklen_t length, char* host,
                                       socklen_t hostLength, char* service, socklen_t serviceLength, int flags);
// Not bracketed: freeing does not block. Returns 0.
QV_SCHED_API int QV_SyscallFreeAddrInfo(struct addrinfo* list);
