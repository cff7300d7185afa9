// The runtime's calls on a socket handle that the standard packages' socket buffers make
// (std/native/socket_buffer). Every implementation of them includes this header, so the
// signatures cannot drift: the scheduler's socket layer (platform/scheduler/sockets/sock_vrt.cpp)
// and the scripted fake of the tests (socket_fake/).
//
// Handles: the socket's descriptor. Words: Recv, RecvTimeout, Send
// and SendTimeout take the MSG_* flags word of recv(2)/send(2). RecvfromTimeout takes the
// address of a sockaddr buffer for the peer's address (0 for none) and the address of a
// socklen_t holding its capacity, which receives the address's length (0 with no buffer);
// Sendto takes the address of the destination's sockaddr and its length as a value.
// Time-outs are nanoseconds; a negative one waits without limit.
// Results: the bytes moved (0 from a receive: the end of the stream, or the socket was closed
// while it waited); otherwise the negated errno, -ETIMEDOUT when the time ran out, -EBADF for a
// handle that is closed or being closed. Close: 0 or the negated errno.
#pragma once

#include <cstdint>

#include "quorvel/export.h"

extern "C" {
QV_DLL_EXPORT int32_t QV_VRT_SockRecv(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags);
QV_DLL_EXPORT int32_t QV_VRT_SockRecvTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t flags, int64_t timeout);
QV_DLL_EXPORT int32_t QV_VRT_SockRecvfromTimeout(int64_t handle, uint8_t* buf, int32_t n, intptr_t addr,
                                                 intptr_t addrLen, int64_t timeout);
QV_DLL_EXPORT int32_t QV_VRT_SockSend(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags);
QV_DLL_EXPORT int32_t QV_VRT_SockSendTimeout(int64_t handle, const uint8_t* buf, int32_t n, intptr_t flags,
                                             int64_t timeout);
QV_DLL_EXPORT int32_t QV_VRT_SockSendto(int64_t handle, const uint8_t* buf, int32_t n, intptr_t addr, intptr_t addrLen);
// Shuts the socket down first, so that a call waiting on it in another thread returns, then
// closes it (once the last call still using it has left).
QV_DLL_EXPORT int32_t QV_VRT_SockClose(int64_t handle);
}
