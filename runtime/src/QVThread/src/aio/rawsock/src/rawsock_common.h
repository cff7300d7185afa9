// The raw kind: its table and the operations that fill its kind-specific slots. Sockets of any
// type; transfers are the non-blocking forms, the waits are the table's own. Accept holds the
// read lock, bind-and-connect and disconnect the write lock, a wait the lock of its direction.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "platform/scheduler/sched_export.h"
#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h"

// Load-time constructor of the raw object: registers the raw table.
QV_SCHED_API int QV_VRT_RawsockInit(void);
// Writes the raw table's 22 values into `hooks`.
QV_SCHED_API void QV_RawsockRegisterSocketHooks(SockCommHooks* hooks);

// A socket of any type, registered with the fd layer.
QV_SCHED_API SignedSocket QV_RawsockCreate(int domain, int type, int protocol, int* socketError);
// The bind slot: bind only (no lock, listen or netpoll add); the backlog is ignored.
QV_SCHED_API int QV_RawsockBind(int fd, const SockAddr* addr, int backlog);
QV_SCHED_API int QV_RawsockListen(int fd, int backlog);
// A null `peer` (or one without a buffer) accepts without an address; the listening socket is
// added to the netpoll before each wait.
QV_SCHED_API int QV_RawsockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout);
// connect; an in-progress connect waits in the caller's write lock.
QV_SCHED_API int QV_RawsockConnect(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout);
// The connect slot: optional bind, then connect, in the write lock.
QV_SCHED_API int QV_RawsockBindConnect(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout);
// The direction's readiness in its lock; the socket is added to the netpoll first, every time.
QV_SCHED_API int QV_RawsockWait(int fd, SchdpollEventType type, uint64_t timeout);
QV_SCHED_API int QV_RawsockWaitSend(SignedSocket fd, uint64_t timeout);
QV_SCHED_API int QV_RawsockWaitRecv(SignedSocket fd, uint64_t timeout);
// The Linux object: a connect to AF_UNSPEC in the write lock.
QV_SCHED_API int QV_RawsockDisconnect(SignedSocket fd);
