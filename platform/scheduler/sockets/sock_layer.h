// The socket layer: socket creation and accept for the kinds, the registry of the four kinds'
// tables, and the operations that are the same for every kind (the tables' generic slots).
// docs/sockets-standin.md.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "platform/scheduler/sched_export.h"
#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h"

// QV_SockCommHooksReg's refusal of a kind of NET_TYPE_BUTT or more, or of a null table.
constexpr uint32_t SOCK_ERR_KIND_INVALID = 0x100c0007;

// A new non-blocking, close-on-exec socket, or -1 with the errno in *socketError.
int SockCreateInternal(int domain, int type, int protocol, int* socketError);
// The accepted descriptor (non-blocking, close-on-exec), or -1 with the errno in *acceptError
// (EAGAIN: nothing pending). A non-zero *fcntlError: the accepted socket could not be
// configured and has been closed.
int SockAcceptInternal(int listenFd, sockaddr* addr, socklen_t* addrLen, int* acceptError, int* fcntlError);

// Copies a kind's table (the load-time constructors of the kinds); 0 or SOCK_ERR_KIND_INVALID.
QV_SCHED_API int QV_SockCommHooksReg(SockNetType kind, const SockCommHooks* hooks);

namespace Quorvel::Scheduler {
// The kind's registered table, null while none is registered.
const SockCommHooks* SockCommHooksOf(SockNetType kind);
} // namespace Quorvel::Scheduler

// The generic operations. Transfers return the bytes moved, or -1 with *error set (an errno,
// or an fd-layer code: time-out, closed); the others return 0 or the error.
QV_SCHED_API int QV_SockSendGeneral(SignedSocket fd, const void* buffer, uint32_t length, SocketFlag flags, int* error,
                                    uint64_t timeout);
QV_SCHED_API int QV_SockSendNonBlockGeneral(SignedSocket fd, const void* buffer, uint32_t length, SocketFlag flags,
                                            int* error);
QV_SCHED_API int QV_SockRecvGeneral(SignedSocket fd, void* buffer, uint32_t length, SocketFlag flags, int* error,
                                    uint64_t timeout);
QV_SCHED_API int QV_VRT_SockRecvNonBlockGeneral(SignedSocket fd, void* buffer, uint32_t length, SocketFlag flags,
                                                int* error);
QV_SCHED_API int QV_VRT_SockCloseGeneral(SignedSocket fd);
// `peer`: the connected peer's address (getpeername), else the socket's own (getsockname).
// addr->addrLen holds the capacity and receives the length.
QV_SCHED_API int QV_SockAddrGetGeneral(SignedSocket fd, SockAddr* addr, bool peer);
// `ioBuf` is a SockIoBuf*.
QV_SCHED_API int QV_SockSendtoGeneral(SignedSocket fd, void* ioBuf, SocketFlag flags, const SockAddr* to, int* error,
                                      uint64_t timeout);
QV_SCHED_API int QV_VRT_SockSendtoNonBlockGeneral(int fd, const void* buffer, uint32_t length, SocketFlag flags,
                                                  const SockAddr* to, int* error);
// `ioBuf` is a SockIoBuf*; a null `from` (or one without a buffer) takes no address.
QV_SCHED_API int QV_SockRecvfromGeneral(SignedSocket fd, void* ioBuf, SocketFlag flags, SockAddr* from, int* error,
                                        uint64_t timeout);
QV_SCHED_API int QV_SockRecvfromNonBlockGeneral(int fd, void* buffer, uint32_t length, SocketFlag flags, SockAddr* from,
                                                int* error);
QV_SCHED_API int QV_SockOptionSetGeneral(SignedSocket fd, int level, int optname, const void* value, socklen_t length);
QV_SCHED_API int QV_SockOptionGetGeneral(SignedSocket fd, int level, int optname, void* value, socklen_t* length);
// Both directions (SHUT_RDWR).
QV_SCHED_API int QV_SockShutdownGeneral(SignedSocket fd);
