// Raw sockets on the fd layer: create of any type, bind and listen as plain calls, accept
// without an address, connect waiting in the write lock, and the waits of the table.
#include "runtime/src/QVThread/src/aio/rawsock/src/rawsock_common.h"

#include <sys/socket.h>

#include <cerrno>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"
#include "runtime/src/QVThread/src/page_size.h"

QV_PAGE_SIZE_CONSTRUCTOR()

using Quorvel::Scheduler::SockAddrLength;
using Quorvel::Scheduler::SockAddrRaw;

namespace {

// Takes no lock of its own. The bind slot calls it bare, while QV_RawsockBindConnect passes it as
// the `bindTo` step, which runs with the write lock already held.
int BindAddress(int fd, const sockaddr* addr, socklen_t addrLen)
{
    if (bind(fd, addr, addrLen) == 0) {
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "bind success, fd: %d", fd);
        return 0;
    }
    // errno is saved before logging, because the log call may itself change it.
    int error = errno;
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "bind failed, fd: %d, addrlen: %u", fd, static_cast<unsigned>(addrLen));
    return error;
}

// Runs after the page-size constructor above (constructors of one object run in source order).
__attribute__((constructor)) void RawsockInitAtLoad()
{
    QV_VRT_RawsockInit();
}

} // namespace

QV_SCHED_API void QV_RawsockRegisterSocketHooks(SockCommHooks* hooks)
{
    *hooks = SockCommHooks{};
    // Five slots stay null from the clearing above: send, recv, keepAliveSet, sendto and recvfrom.
    // A raw caller combines the non-blocking transfers with waitSend and waitRecv instead.
    hooks->bind = QV_RawsockBind;
    hooks->listen = QV_RawsockListen;
    hooks->accept = QV_RawsockAccept;
    // The slot takes a local and a peer record, so it gets the bind-and-connect form.
    // QV_RawsockConnect is the inner step of that form and of the disconnect.
    hooks->connect = QV_RawsockBindConnect;
    hooks->disconnect = QV_RawsockDisconnect;
    hooks->sendNonBlock = QV_SockSendNonBlockGeneral;
    hooks->waitSend = QV_RawsockWaitSend;
    hooks->recvNonBlock = QV_VRT_SockRecvNonBlockGeneral;
    hooks->waitRecv = QV_RawsockWaitRecv;
    hooks->close = QV_VRT_SockCloseGeneral;
    hooks->sockAddrGet = QV_SockAddrGetGeneral;
    hooks->sendtoNonBlock = QV_VRT_SockSendtoNonBlockGeneral;
    hooks->recvfromNonBlock = QV_SockRecvfromNonBlockGeneral;
    hooks->createSocket = QV_RawsockCreate;
    hooks->optionSet = QV_SockOptionSetGeneral;
    hooks->optionGet = QV_SockOptionGetGeneral;
    hooks->shutdown = QV_SockShutdownGeneral;
}

QV_SCHED_API int QV_VRT_RawsockInit(void)
{
    // Left uninitialised here because the next call clears the whole table before filling it.
    SockCommHooks hooks;
    QV_RawsockRegisterSocketHooks(&hooks);
    return QV_SockCommHooksReg(NET_TYPE_RAW, &hooks);
}

QV_SCHED_API SignedSocket QV_RawsockCreate(int domain, int type, int protocol, int* socketError)
{
    // Unlike the TCP create, `type` is passed on unchecked. A -1 skips the registration, as there
    // is no descriptor to register.
    int fd = SockCreateInternal(domain, type, protocol, socketError);
    return fd == -1 ? -1 : Quorvel::Scheduler::SockRegisterCreated(fd, socketError, "raw ");
}

QV_SCHED_API int QV_RawsockBind(int fd, const SockAddr* addr, int /*backlog*/)
{
    return BindAddress(fd, SockAddrRaw(addr), SockAddrLength(addr));
}

QV_SCHED_API int QV_RawsockListen(int fd, int backlog)
{
    // Listening does not add the socket to the netpoll; QV_RawsockAccept asks for that itself.
    if (listen(fd, backlog) == 0) {
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "listen success, fd: %d", fd);
        return 0;
    }
    int error = errno;
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "listen failed, fd: %d", fd);
    return error;
}

QV_SCHED_API int QV_RawsockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout)
{
    // `true` requests the netpoll add before each wait, which is needed because neither
    // QV_RawsockBind nor QV_RawsockListen does it.
    return Quorvel::Scheduler::SockAccept(listenFd, outFd, peer, timeout, true, {"raw socket ", "rawsock"});
}

QV_SCHED_API int QV_RawsockConnect(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout)
{
    // `true` selects the wait for a caller that already holds the write lock, so call this only
    // under that lock, as the bind-and-connect and disconnect helpers do.
    return Quorvel::Scheduler::SockConnectAndWait(fd, addr, addrLen, timeout, true,
                                                  {"rawsock ", "rawsock SchdfdNetpollAdd failed!"});
}

QV_SCHED_API int QV_RawsockBindConnect(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout)
{
    return Quorvel::Scheduler::SockBindConnectInWriteLock(fd, local, peer, timeout, BindAddress, QV_RawsockConnect,
                                                          "RawsockBind failed", "RawsockConnect failed");
}

QV_SCHED_API int QV_RawsockWait(int fd, SchdpollEventType type, uint64_t timeout)
{
    // `true` adds the descriptor to the netpoll first, since a raw socket may be waited on without
    // ever having been connected.
    return Quorvel::Scheduler::SockWaitDirection(fd, type, timeout, true, "rawsock ");
}

QV_SCHED_API int QV_RawsockWaitSend(SignedSocket fd, uint64_t timeout)
{
    return QV_RawsockWait(fd, SHCDPOLL_WRITE, timeout);
}

QV_SCHED_API int QV_RawsockWaitRecv(SignedSocket fd, uint64_t timeout)
{
    return QV_RawsockWait(fd, SHCDPOLL_READ, timeout);
}
