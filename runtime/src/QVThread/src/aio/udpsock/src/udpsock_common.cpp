// UDP sockets on the fd layer: create (registered and in the netpoll at once), bind and
// connect without locks or waits.
#include "runtime/src/QVThread/src/aio/udpsock/src/udpsock_common.h"

#include <sys/socket.h>

#include <cerrno>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"
#include "runtime/src/QVThread/src/aio/sock_addr_text.h"
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"
#include "runtime/src/QVThread/src/page_size.h"

// Puts UDP into the socket layer at load and supplies its own create, bind and connect operations.
// The load-time constructor calls QV_VRT_UdpsockInit, which builds the hook table on the stack and
// registers it under NET_TYPE_UDP; slots with nothing special to UDP point at the shared general
// functions. The bind and connect slots unpack SockAddr records into a raw pointer and length for
// the thin wrappers around bind and connect. Those wrappers return 0 or the errno of the failed
// call.
QV_PAGE_SIZE_CONSTRUCTOR()

using Quorvel::Scheduler::SockAddrFormat;
using Quorvel::Scheduler::SockAddrLength;
using Quorvel::Scheduler::SockAddrRaw;
using Quorvel::Scheduler::SockAddrText;

namespace {

// Runs after the page-size constructor above (constructors of one object run in source order).
__attribute__((constructor)) void UdpsockInitAtLoad()
{
    QV_VRT_UdpsockInit();
}

} // namespace

// Assigning an empty table first means that no slot keeps what the caller's struct held before;
// slots not named below have no UDP operation.
QV_SCHED_API void QV_UdpsockRegisterSocketHooks(SockCommHooks* hooks)
{
    *hooks = SockCommHooks{};
    hooks->bind = QV_UdpsockBindNoListen;
    hooks->connect = QV_UdpsockBindConnect;
    hooks->disconnect = QV_UdpsockDisconnect;
    hooks->send = QV_SockSendGeneral;
    hooks->recv = QV_SockRecvGeneral;
    hooks->close = QV_VRT_SockCloseGeneral;
    hooks->sockAddrGet = QV_SockAddrGetGeneral;
    hooks->sendto = QV_SockSendtoGeneral;
    hooks->recvfrom = QV_SockRecvfromGeneral;
    hooks->createSocket = QV_UdpsockCreate;
    hooks->optionSet = QV_SockOptionSetGeneral;
    hooks->optionGet = QV_SockOptionGetGeneral;
    hooks->shutdown = QV_SockShutdownGeneral;
}

QV_SCHED_API int QV_VRT_UdpsockInit(void)
{
    // Needs no initialiser, because the fill below writes the whole struct.
    SockCommHooks hooks;
    QV_UdpsockRegisterSocketHooks(&hooks);
    return QV_SockCommHooksReg(NET_TYPE_UDP, &hooks);
}

QV_SCHED_API SignedSocket QV_UdpsockCreate(int domain, int type, int protocol, int* socketError)
{
    // The comparison is exact, so a type with flags, such as SOCK_DGRAM | SOCK_NONBLOCK, is
    // refused as well.
    if (type != SOCK_DGRAM) {
        *socketError = static_cast<int>(SOCK_ERR_TYPE_INVALID);
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SOCK_ERR_TYPE_INVALID, "udp socket type invalid: %d", type);
        return -1;
    }
    int fd = SockCreateInternal(domain, SOCK_DGRAM, protocol, socketError);
    if (fd == -1) {
        return -1;
    }
    // Not closed here: a failed QV_SchdfdRegisterAndNetpollAdd has closed the descriptor.
    int error = QV_SchdfdRegisterAndNetpollAdd(fd);
    if (error != 0) {
        *socketError = error;
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "udpsock SchdfdRegisterAndNetpollAdd failed, fd: %d", fd);
        return -1;
    }
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "udp socket create success, fd: %d", fd);
    return fd;
}

QV_SCHED_API int QV_UdpsockBind(SignedSocket fd, const sockaddr* addr, socklen_t addrLen)
{
    if (bind(fd, addr, addrLen) == 0) {
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "udpsock bind success, fd: %d", fd);
        return 0;
    }
    // Saved at once, because formatting and logging may change errno before it is returned.
    int error = errno;
    SockAddrText text = SockAddrFormat(addr, addrLen);
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "udpsock bind failed, fd: %d, ip: %s, port: %u, addrlen: %u", fd, text.ip,
                 text.port, static_cast<unsigned>(addrLen));
    return error;
}

QV_SCHED_API int QV_UdpsockBindNoListen(SignedSocket fd, const SockAddr* addr, int /*backlog*/)
{
    return QV_UdpsockBind(fd, SockAddrRaw(addr), SockAddrLength(addr));
}

// Also serves QV_UdpsockDisconnect, so the success line below appears for a dissolved association
// too.
QV_SCHED_API int QV_UdpsockConnect(SignedSocket fd, const sockaddr* addr, socklen_t addrLen)
{
    if (connect(fd, addr, addrLen) == 0) {
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "connect success, fd: %d", fd);
        return 0;
    }
    int error = errno;
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "udp connect failed, fd: %d", fd);
    return error;
}

QV_SCHED_API int QV_UdpsockBindConnect(SignedSocket fd, SockAddr* local, SockAddr* peer, uint64_t /*timeout*/)
{
    // A null record, or one without an address, skips the bind; the kernel then chooses the local
    // address during connect.
    if (local != nullptr && local->sockaddr != nullptr) {
        int error = QV_UdpsockBind(fd, SockAddrRaw(local), SockAddrLength(local));
        if (error != 0) {
            QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "UdpsockBind failed");
            return error;
        }
    }
    // Reached only with the bind done or skipped. A bind that succeeded stays in place if this
    // connect fails.
    int error = QV_UdpsockConnect(fd, SockAddrRaw(peer), SockAddrLength(peer));
    if (error != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "UdpsockConnect failed");
    }
    return error;
}
