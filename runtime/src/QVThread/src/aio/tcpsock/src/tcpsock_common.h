// The TCP kind: its table and the operations that fill its kind-specific slots.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "platform/scheduler/sched_export.h"
#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h"

// Load-time constructor of the TCP object: registers the TCP table.
QV_SCHED_API int QV_VRT_TcpsockInit(void);
// Writes the TCP table's 22 values into `hooks`.
QV_SCHED_API void QV_TcpsockRegisterSocketHooks(SockCommHooks* hooks);

QV_SCHED_API SignedSocket QV_TcpsockCreate(int domain, int type, int protocol, int* socketError);
QV_SCHED_API int QV_TcpsockBind(int fd, const sockaddr* addr, socklen_t addrLen);
QV_SCHED_API int QV_TcpsockBindListen(int fd, const SockAddr* addr, int backlog);
QV_SCHED_API int QV_TcpsockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout);
// The accept success line; the peer's address is read only as far as `addrLen` covers it.
QV_SCHED_API void QV_TcpsockAcceptSuccessLogWrite(sockaddr* peer, socklen_t addrLen, int listenFd, int fd);
QV_SCHED_API int QV_TcpsockConnect(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout);
QV_SCHED_API int QV_TcpsockBindConnect(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout);
QV_SCHED_API int QV_TcpsockWait(int fd, SchdpollEventType type, uint64_t timeout);
QV_SCHED_API int QV_TcpsockWaitSend(SignedSocket fd, uint64_t timeout);
QV_SCHED_API int QV_TcpsockWaitRecv(SignedSocket fd, uint64_t timeout);
// The Linux object: keep-alive and its three TCP settings.
QV_SCHED_API int QV_TcpsockKeepAliveSet(int fd, const SockKeepAliveCfg* cfg);
