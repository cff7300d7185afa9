// Steps the socket kinds share: the view of a null address record, the wait of a lock holder,
// the address that dissolves an association, and the connect and accept loops of the kinds
// that differ only in their log lines and in how they wait.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h"

namespace Quorvel::Scheduler {

// A null record is an address of length 0 (the system call then refuses it).
const sockaddr* SockAddrRaw(const SockAddr* addr);
socklen_t SockAddrLength(const SockAddr* addr);

// The lock holder's wait: without limit for SOCK_TIMEOUT_NONE, else timed.
int SockWaitInLock(int fd, SchdpollEventType type, uint64_t timeout);

// Registers a socket just made: on failure the socket is closed, *socketError set, the line
// "sockFd SchdfdRegister failed!" logged and -1 returned; else "<prefix>socket create success,
// fd: %d" is logged and the fd returned.
int SockRegisterCreated(int fd, int* socketError, const char* prefix);

// A kind's wait: the direction's lock, (with `netpollAddFirst`) the netpoll add, the lines
// "<prefix>waiting, fd: %d" and "<prefix>wait over, fd: %d" around the wait, the unlock.
int SockWaitDirection(int fd, SchdpollEventType type, uint64_t timeout, bool netpollAddFirst, const char* prefix);

// The disconnect address: 128 bytes cleared with memset_s (its result is returned), family
// AF_UNSPEC.
constexpr socklen_t SOCK_UNSPEC_ADDR_LEN = 128;
int SockUnspecAddress(sockaddr_storage* addr);

// The disconnect of the raw and Unix-domain kinds: in the write lock, `connectTo` the AF_UNSPEC
// address without time-out; a failure is logged with `failedLine`. memset_s's failure is
// returned unlogged.
using SockConnectOperation = int (*)(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout);
int SockDisconnectInWriteLock(int fd, SockConnectOperation connectTo, const char* failedLine);

// A kind's bind-and-connect: in the write lock, `bindTo` the local address when it is set
// (a failure logged with `bindFailed` and returned), then `connectTo` the peer (a failure
// logged with `connectFailed`).
using SockBindOperation = int (*)(int fd, const sockaddr* addr, socklen_t addrLen);
int SockBindConnectInWriteLock(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout, SockBindOperation bindTo,
                               SockConnectOperation connectTo, const char* bindFailed, const char* connectFailed);

// The log lines of a kind's connect: `prefix` goes before "connect failed, fd: %d",
// "connect waiting, fd: %d", "connect wait over, fd: %d" and "getsockopt failed, fd: %d";
// `netpollFailed` is the whole line of a failed netpoll add.
struct SockConnectLines {
    const char* prefix;
    const char* netpollFailed;
};
// connect; at once: the netpoll add's result. In progress: netpoll add, the write direction's
// wait (in the caller's lock when `inLock`, else QV_SchdfdWait[Timeout]), then SO_ERROR.
int SockConnectAndWait(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout, bool inLock,
                       const SockConnectLines& lines);

// The log lines of a kind's accept: `prefix` goes before "accept waiting, fd: %d",
// "accept wait over, fd: %d" and "accept failed, fd: %d"; `shortName` before
// "SchdfdRegisterAndNetpollAdd failed, fd: %d".
struct SockAcceptLines {
    const char* prefix;
    const char* shortName;
};
// Called under the listening socket's read lock once a socket is accepted: the peer buffer, its
// capacity before the accept, the listening and the accepted descriptor.
using SockAcceptedHook = void (*)(const SockAddr* peer, socklen_t capacity, int listenFd, int fd);
// Accept under the listening socket's read lock; a null `peer` (or one without a buffer) takes
// no address. `netpollAddOnAgain`: the listening socket is added to the netpoll before each
// wait. The accepted socket is registered and added to the netpoll after the unlock.
int SockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout, bool netpollAddOnAgain,
               const SockAcceptLines& lines, SockAcceptedHook onAccepted = nullptr);

} // namespace Quorvel::Scheduler
