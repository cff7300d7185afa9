// The Unix-domain kind: its table and the operations that fill its kind-specific slots.
// Bind-and-listen and accept hold the read lock, bind-and-connect and disconnect the write lock.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "platform/scheduler/sched_export.h"
#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h"

// Load-time constructor of the Unix-domain object: registers its table.
QV_SCHED_API int QV_VRT_DomainsockInit(void);

// An AF_UNIX stream or datagram socket, registered with the fd layer.
QV_SCHED_API SignedSocket QV_DomainsockCreate(int domain, int type, int protocol, int* socketError);
// bind; its failure line shows the path bytes the length covers, up to the first 0 byte.
QV_SCHED_API int QV_DomainsockBind(int fd, const sockaddr* addr, socklen_t addrLen);
// The bind slot: bind, listen (stream sockets only) and the netpoll add, in the read lock.
QV_SCHED_API int QV_DomainsockBindListen(int fd, const SockAddr* addr, int backlog);
// A null `peer` (or one without a buffer) accepts without an address.
QV_SCHED_API int QV_DomainsockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout);
QV_SCHED_API int QV_DomainsockConnect(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout);
// The connect slot: optional bind, then connect, in the write lock.
QV_SCHED_API int QV_DomainsockBindConnect(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout);
// The Linux object: dissolves a datagram socket's association (connect to AF_UNSPEC) in the
// write lock; a stream socket is refused with SOCK_ERR_TYPE_INVALID.
QV_SCHED_API int DomainsockDisconnect(SignedSocket fd);
