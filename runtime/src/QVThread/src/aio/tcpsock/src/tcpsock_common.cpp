// TCP sockets on the fd layer: create, bind and listen, accept, connect and the waits of the
// TCP table's slots. Accept and bind-and-listen hold the read lock, bind-and-connect the write
// lock and a wait the lock of its direction, each for the whole operation.
#include "runtime/src/QVThread/src/aio/tcpsock/src/tcpsock_common.h"

#include <sys/socket.h>

#include <cerrno>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"
#include "runtime/src/QVThread/src/aio/sock_addr_text.h"
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"
#include "runtime/src/QVThread/src/page_size.h"

QV_PAGE_SIZE_CONSTRUCTOR()

using Quorvel::Scheduler::SockAddrFormat;
using Quorvel::Scheduler::SockAddrLength;
using Quorvel::Scheduler::SockAddrRaw;
using Quorvel::Scheduler::SockAddrText;
using Quorvel::Scheduler::SockWaitInLock;

namespace {

// The size of sockaddr_storage on Linux, so the local buffer in QV_TcpsockAccept can hold a peer
// address of any family.
constexpr socklen_t kPeerBufferSize = 128;

// Runs after the page-size constructor above (constructors of one object run in source order).
__attribute__((constructor)) void TcpsockInitAtLoad()
{
    QV_VRT_TcpsockInit();
}

} // namespace

QV_SCHED_API void QV_TcpsockRegisterSocketHooks(SockCommHooks* hooks)
{
    *hooks = SockCommHooks{};
    // The bind slot also listens, which is why the listen slot stays null. So do disconnect and
    // the four sendto and recvfrom slots, blocking and non-blocking.
    hooks->bind = QV_TcpsockBindListen;
    hooks->accept = QV_TcpsockAccept;
    hooks->connect = QV_TcpsockBindConnect;
    hooks->send = QV_SockSendGeneral;
    hooks->sendNonBlock = QV_SockSendNonBlockGeneral;
    hooks->waitSend = QV_TcpsockWaitSend;
    hooks->recv = QV_SockRecvGeneral;
    hooks->recvNonBlock = QV_VRT_SockRecvNonBlockGeneral;
    hooks->waitRecv = QV_TcpsockWaitRecv;
    hooks->close = QV_VRT_SockCloseGeneral;
    hooks->keepAliveSet = QV_TcpsockKeepAliveSet;
    hooks->sockAddrGet = QV_SockAddrGetGeneral;
    hooks->createSocket = QV_TcpsockCreate;
    hooks->optionSet = QV_SockOptionSetGeneral;
    hooks->optionGet = QV_SockOptionGetGeneral;
    hooks->shutdown = QV_SockShutdownGeneral;
}

QV_SCHED_API int QV_VRT_TcpsockInit(void)
{
    // Needs no initialiser, since the registering function clears the table before it sets any
    // slot.
    SockCommHooks hooks;
    QV_TcpsockRegisterSocketHooks(&hooks);
    return QV_SockCommHooksReg(NET_TYPE_TCP, &hooks);
}

QV_SCHED_API SignedSocket QV_TcpsockCreate(int domain, int type, int protocol, int* socketError)
{
    // The match is exact: SOCK_STREAM combined with a flag such as SOCK_NONBLOCK is refused as
    // well.
    if (type != SOCK_STREAM) {
        *socketError = static_cast<int>(SOCK_ERR_TYPE_INVALID);
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SOCK_ERR_TYPE_INVALID, "socket type invalid: %d", type);
        return -1;
    }
    int fd = SockCreateInternal(domain, SOCK_STREAM, protocol, socketError);
    return fd == -1 ? -1 : Quorvel::Scheduler::SockRegisterCreated(fd, socketError, "");
}

// Takes no lock itself. QV_TcpsockBindListen calls it under the read lock, and
// QV_TcpsockBindConnect has it called under the write lock.
QV_SCHED_API int QV_TcpsockBind(int fd, const sockaddr* addr, socklen_t addrLen)
{
    if (bind(fd, addr, addrLen) == 0) {
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "bind success, fd: %d", fd);
        return 0;
    }
    // Saved before the address is formatted, because inet_ntop can set errno as well.
    int error = errno;
    SockAddrText text = SockAddrFormat(addr, addrLen);
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "bind failed, fd: %d, ip: %s, port: %u, addrlen: %u", fd, text.ip, text.port,
                 static_cast<unsigned>(addrLen));
    return error;
}

// Uses the lock direction that accept uses, and holds it over bind, listen and the netpoll add.
// Each step runs only if the one before succeeded, and all outcomes meet at the single unlock.
QV_SCHED_API int QV_TcpsockBindListen(int fd, const SockAddr* addr, int backlog)
{
    int error = QV_SchdfdLock(fd, SHCDPOLL_READ);
    if (error != 0) {
        return error;
    }
    error = QV_TcpsockBind(fd, SockAddrRaw(addr), SockAddrLength(addr));
    if (error == 0) {
        if (listen(fd, backlog) != 0) {
            error = errno;
            QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "listen failed, fd: %d", fd);
        } else {
            QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "listen success, fd: %d", fd);
            // This add is what lets QV_TcpsockAccept wait without adding the listening socket
            // again. If it fails, the error is returned although the socket is already listening.
            error = QV_SchdfdNetpollAdd(fd);
            if (error != 0) {
                QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "sockFd SchdfdNetpollAdd failed!");
            }
        }
    }
    QV_SchdfdUnlock(fd, SHCDPOLL_READ);
    return error;
}

// `addrLen` must not exceed the bytes readable at `peer`, since the formatter relies on it; the
// accept path passes the smaller of reported length and capacity.
QV_SCHED_API void QV_TcpsockAcceptSuccessLogWrite(sockaddr* peer, socklen_t addrLen, int listenFd, int fd)
{
    SockAddrText text = SockAddrFormat(peer, addrLen);
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "accept success, inFd: %d. accept fd: %d, ip: %s, port: %u", listenFd, fd, text.ip,
                 text.port);
}

QV_SCHED_API int QV_TcpsockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout)
{
    // Stands in when the caller wants no peer address, so that the success line can still name the
    // peer. The hook runs inside SockAccept, while this storage is alive.
    sockaddr_storage localAddress;
    SockAddr local{&localAddress, kPeerBufferSize};
    if (peer == nullptr || peer->sockaddr == nullptr) {
        peer = &local;
    }
    // The success line reads what the caller's buffer holds; the kernel reports the address's
    // whole length.
    auto logSuccess = [](const SockAddr* accepted, socklen_t capacity, int inFd, int fd) {
        // Tested first so that no address is formatted when info lines are not written.
        if (QV_LogInfoWritable()) {
            // For a 16-byte buffer and an IPv6 peer, accept reports 28. The smaller value, 16, is
            // passed on, and the formatter gives an empty address rather than read past the
            // buffer.
            QV_TcpsockAcceptSuccessLogWrite(reinterpret_cast<sockaddr*>(accepted->sockaddr),
                                            accepted->addrLen < capacity ? accepted->addrLen : capacity, inFd, fd);
        }
    };
    // `false` skips the netpoll add before each wait, as QV_TcpsockBindListen has already made it.
    return Quorvel::Scheduler::SockAccept(listenFd, outFd, peer, timeout, false, {"", "tcpsock"}, logSuccess);
}

QV_SCHED_API int QV_TcpsockConnect(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout)
{
    // Success means the descriptor is in the netpoll, whether the connect finished at once or
    // after a wait.
    return Quorvel::Scheduler::SockConnectAndWait(fd, addr, addrLen, timeout, false,
                                                  {"", "sockFd SchdfdNetpollAdd failed!"});
}

QV_SCHED_API int QV_TcpsockBindConnect(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout)
{
    // Both callbacks run under the one write lock, so no other holder of it can come between bind
    // and connect.
    return Quorvel::Scheduler::SockBindConnectInWriteLock(fd, local, peer, timeout, QV_TcpsockBind, QV_TcpsockConnect,
                                                          "TcpsockBind failed", "TcpsockConnect failed");
}

QV_SCHED_API int QV_TcpsockWait(int fd, SchdpollEventType type, uint64_t timeout)
{
    // `false` relies on an earlier netpoll add: the connect, accept and bind-and-listen paths each
    // make one before they report success.
    return Quorvel::Scheduler::SockWaitDirection(fd, type, timeout, false, "");
}

QV_SCHED_API int QV_TcpsockWaitSend(SignedSocket fd, uint64_t timeout)
{
    // Send and receive waits name different directions, so each asks for its own lock.
    return QV_TcpsockWait(fd, SHCDPOLL_WRITE, timeout);
}

QV_SCHED_API int QV_TcpsockWaitRecv(SignedSocket fd, uint64_t timeout)
{
    return QV_TcpsockWait(fd, SHCDPOLL_READ, timeout);
}
