// Unix-domain sockets on the fd layer: create, bind with the listen of stream sockets, accept
// without an address, connect.
#include "runtime/src/QVThread/src/aio/domainsock/src/domainsock_common.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"
#include "runtime/src/QVThread/src/page_size.h"

QV_PAGE_SIZE_CONSTRUCTOR()

using Quorvel::Scheduler::SockAddrLength;
using Quorvel::Scheduler::SockAddrRaw;

namespace {

// The printable part of the path: at most the bytes after the family that `addrLen` covers,
// up to the first 0 byte (sun_path need not end in one, and an abstract name starts with one).
int PathLength(const sockaddr* addr, socklen_t addrLen)
{
    // Also guards the unsigned subtraction below: an addrLen of 1 minus the 2-byte family would
    // wrap to a huge length.
    if (addr == nullptr || addrLen <= sizeof(sa_family_t)) {
        return 0;
    }
    const char* path = reinterpret_cast<const char*>(addr) + sizeof(sa_family_t);
    size_t length = addrLen - sizeof(sa_family_t);
    const void* end = std::memchr(path, 0, length);
    // For "/tmp/a", an addrLen of 8 covers six path bytes and no 0 byte, giving 6; a longer
    // addrLen over a zero-filled tail also gives 6. An abstract name gives 0. The int result
    // serves as the precision of "%.*s".
    return static_cast<int>(end == nullptr ? length : static_cast<size_t>(static_cast<const char*>(end) - path));
}

// The bytes may lack a terminator, so print them only with PathLength's result as the precision.
const char* PathOf(const sockaddr* addr)
{
    return addr == nullptr ? "" : reinterpret_cast<const char*>(addr) + sizeof(sa_family_t);
}

// Runs after the page-size constructor above (constructors of one object run in source order).
__attribute__((constructor)) void DomainsockInitAtLoad()
{
    QV_VRT_DomainsockInit();
}

} // namespace

QV_SCHED_API int QV_VRT_DomainsockInit(void)
{
    // Value-initialised, so a slot not assigned below stays null. Registration copies the table,
    // which is why a local is enough.
    SockCommHooks hooks{};
    hooks.bind = QV_DomainsockBindListen;
    hooks.accept = QV_DomainsockAccept;
    // The slot takes the variant with a local address and the write lock; QV_DomainsockConnect is
    // only the connect step passed into it.
    hooks.connect = QV_DomainsockBindConnect;
    hooks.disconnect = DomainsockDisconnect;
    hooks.send = QV_SockSendGeneral;
    hooks.recv = QV_SockRecvGeneral;
    hooks.close = QV_VRT_SockCloseGeneral;
    hooks.sockAddrGet = QV_SockAddrGetGeneral;
    hooks.sendto = QV_SockSendtoGeneral;
    hooks.recvfrom = QV_SockRecvfromGeneral;
    hooks.createSocket = QV_DomainsockCreate;
    hooks.optionSet = QV_SockOptionSetGeneral;
    hooks.optionGet = QV_SockOptionGetGeneral;
    hooks.shutdown = QV_SockShutdownGeneral;
    return QV_SockCommHooksReg(NET_TYPE_DOMAIN, &hooks);
}

QV_SCHED_API SignedSocket QV_DomainsockCreate(int domain, int type, int protocol, int* socketError)
{
    // The type must be exactly one of the two values. One with SOCK_NONBLOCK or SOCK_CLOEXEC
    // already or-ed in is refused; SockCreateInternal adds both flags itself.
    if (domain != AF_UNIX || (type != SOCK_STREAM && type != SOCK_DGRAM)) {
        *socketError = static_cast<int>(SOCK_ERR_TYPE_INVALID);
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SOCK_ERR_TYPE_INVALID, "type:%d out of compliance", type);
        return -1;
    }
    int fd = SockCreateInternal(AF_UNIX, type, protocol, socketError);
    return fd == -1 ? -1 : Quorvel::Scheduler::SockRegisterCreated(fd, socketError, "");
}

QV_SCHED_API int QV_DomainsockBind(int fd, const sockaddr* addr, socklen_t addrLen)
{
    if (bind(fd, addr, addrLen) == 0) {
        return 0;
    }
    // Saved first, since the logging call may change errno.
    int error = errno;
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "bind failed, fd: %d, path: %.*s,addrlen: %u", fd, PathLength(addr, addrLen),
                 PathOf(addr), static_cast<unsigned>(addrLen));
    return error;
}

QV_SCHED_API int QV_DomainsockBindListen(int fd, const SockAddr* addr, int backlog)
{
    // The read lock is held from before the bind until after the netpoll add, so each return below
    // must unlock it first.
    int error = QV_SchdfdLock(fd, SHCDPOLL_READ);
    if (error != 0) {
        return error;
    }
    error = QV_DomainsockBind(fd, SockAddrRaw(addr), SockAddrLength(addr));
    if (error != 0) {
        QV_SchdfdUnlock(fd, SHCDPOLL_READ);
        return error;
    }
    // The caller passes only the descriptor, so the kernel is asked for the type. It decides
    // whether to listen, which a datagram socket does not support.
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        error = errno;
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "getsockopt failed, fd: %d", fd);
        QV_SchdfdUnlock(fd, SHCDPOLL_READ);
        return error;
    }
    if (type == SOCK_STREAM) {
        if (listen(fd, backlog) != 0) {
            error = errno;
            QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "listen failed, fd: %d", fd);
            QV_SchdfdUnlock(fd, SHCDPOLL_READ);
            return error;
        }
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "listen success, fd: %d", fd);
    }
    // Reached only once the socket is bound and, for a stream, listening. A failed add is logged,
    // then leaves through the same unlock as success and is returned as the result.
    error = QV_SchdfdNetpollAdd(fd);
    if (error != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "sockFd SchdfdNetpollAdd failed!");
    }
    QV_SchdfdUnlock(fd, SHCDPOLL_READ);
    return error;
}

QV_SCHED_API int QV_DomainsockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout)
{
    return Quorvel::Scheduler::SockAccept(listenFd, outFd, peer, timeout, false, {"domainsock ", "domainsock"});
}

// Runs as the connect callback of QV_DomainsockBindConnect, inside the write lock taken there.
QV_SCHED_API int QV_DomainsockConnect(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout)
{
    return Quorvel::Scheduler::SockConnectAndWait(fd, addr, addrLen, timeout, false,
                                                  {"domain ", "domain sockFd SchdfdNetpollAdd failed!"});
}

QV_SCHED_API int QV_DomainsockBindConnect(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout)
{
    // Hands over this kind's bind and connect steps as callbacks, so the locking and their order
    // stay in the shared helper; the two strings are the messages for a failure of each step.
    return Quorvel::Scheduler::SockBindConnectInWriteLock(fd, local, peer, timeout, QV_DomainsockBind,
                                                          QV_DomainsockConnect, "DomainsockBind failed",
                                                          "DomainsockConnect failed");
}
