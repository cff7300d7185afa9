// The UDP kind: its table and the operations that fill its kind-specific slots. Bind and
// connect take no fd lock, so they may run beside sends and receives on the same socket.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "platform/scheduler/sched_export.h"
#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h"

// Load-time constructor of the UDP object: registers the UDP table.
QV_SCHED_API int QV_VRT_UdpsockInit(void);
// Writes the UDP table's 22 values into `hooks`.
QV_SCHED_API void QV_UdpsockRegisterSocketHooks(SockCommHooks* hooks);

// A SOCK_DGRAM socket, registered and in the calling user thread's netpoll at once.
QV_SCHED_API SignedSocket QV_UdpsockCreate(int domain, int type, int protocol, int* socketError);
QV_SCHED_API int QV_UdpsockBind(SignedSocket fd, const sockaddr* addr, socklen_t addrLen);
// The bind slot: bind only (the backlog is ignored).
QV_SCHED_API int QV_UdpsockBindNoListen(SignedSocket fd, const SockAddr* addr, int backlog);
// connect, which never waits for a datagram socket.
QV_SCHED_API int QV_UdpsockConnect(SignedSocket fd, const sockaddr* addr, socklen_t addrLen);
// The connect slot: optional bind, then connect; the time-out is ignored.
QV_SCHED_API int QV_UdpsockBindConnect(SignedSocket fd, SockAddr* local, SockAddr* peer, uint64_t timeout);
// The Linux object: dissolves the association (connect to AF_UNSPEC).
QV_SCHED_API int QV_UdpsockDisconnect(SignedSocket fd);
