/*
 * Carries out the lock, netpoll, wait and log sequences that the socket kinds have in common,
 * while each kind supplies its own bind and connect functions, flags and log texts. The locked
 * operations take the descriptor's direction lock before the system call or callback and release
 * it on each way out. When a call cannot finish at once, the code waits for readiness: accept then
 * tries again, whereas connect reads SO_ERROR to learn the outcome. The operations report 0 or an
 * error code, except that SockRegisterCreated gives back the descriptor or -1.
 */
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"

#include <unistd.h>

#include <cerrno>

#include "edgeguard/edgeguard.h"
#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"

namespace Quorvel::Scheduler {

namespace {
// Gives a null record a valid, zeroed address to point at. It is shared by all callers and must
// stay read-only.
const sockaddr_storage kNoAddress{};
} // namespace

const sockaddr* SockAddrRaw(const SockAddr* addr)
{
    // Only a null record is replaced; a record whose own pointer is null is passed on as null
    // together with its addrLen.
    return reinterpret_cast<const sockaddr*>(addr == nullptr ? &kNoAddress : addr->sockaddr);
}

socklen_t SockAddrLength(const SockAddr* addr)
{
    return addr == nullptr ? 0 : addr->addrLen;
}

int SockWaitInLock(int fd, SchdpollEventType type, uint64_t timeout)
{
    return timeout == SOCK_TIMEOUT_NONE ? QV_SchdfdWaitInlock(fd, type) : QV_SchdfdWaitInlockTimeout(fd, type, timeout);
}

int SockRegisterCreated(int fd, int* socketError, const char* prefix)
{
    int error = QV_SchdfdRegister(fd);
    if (error != 0) {
        // The caller receives only -1 and so could not close the descriptor itself. The
        // registration error is already held in `error`, out of reach of any errno change by
        // close.
        close(fd);
        *socketError = error;
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "sockFd SchdfdRegister failed!");
        return -1;
    }
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "%ssocket create success, fd: %d", prefix, fd);
    return fd;
}

int SockWaitDirection(int fd, SchdpollEventType type, uint64_t timeout, bool netpollAddFirst, const char* prefix)
{
    // A failed lock returns without an unlock, because nothing is held yet.
    int error = QV_SchdfdLock(fd, type);
    if (error != 0) {
        return error;
    }
    if (netpollAddFirst) {
        // Added before every wait: QV_SchdfdNetpollAdd of a descriptor already in the netpoll
        // is 0.
        error = QV_SchdfdNetpollAdd(fd);
        if (error != 0) {
            QV_SchdfdUnlock(fd, type);
            QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "SchdfdNetpollAdd failed!");
            return error;
        }
    }
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "%swaiting, fd: %d", prefix, fd);
    // The result is kept while the closing line is logged and the lock released, so "wait over"
    // appears for a timed-out or failed wait too.
    int waited = SockWaitInLock(fd, type, timeout);
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "%swait over, fd: %d", prefix, fd);
    QV_SchdfdUnlock(fd, type);
    return waited;
}

int SockBindConnectInWriteLock(int fd, SockAddr* local, SockAddr* peer, uint64_t timeout, SockBindOperation bindTo,
                               SockConnectOperation connectTo, const char* bindFailed, const char* connectFailed)
{
    int error = QV_SchdfdLock(fd, SHCDPOLL_WRITE);
    if (error != 0) {
        return error;
    }
    // The local address is optional: a null record or a null pointer inside it goes straight to
    // the connect, and for internet sockets the kernel then chooses the local address.
    if (local != nullptr && local->sockaddr != nullptr) {
        error = bindTo(fd, SockAddrRaw(local), SockAddrLength(local));
        if (error != 0) {
            QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "%s", bindFailed);
            QV_SchdfdUnlock(fd, SHCDPOLL_WRITE);
            return error;
        }
    }
    // A failure here falls through to the common unlock below. A bind made above is not undone by
    // it.
    error = connectTo(fd, SockAddrRaw(peer), SockAddrLength(peer), timeout);
    if (error != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "%s", connectFailed);
    }
    QV_SchdfdUnlock(fd, SHCDPOLL_WRITE);
    return error;
}

int SockUnspecAddress(sockaddr_storage* addr)
{
    // The constant is passed to connect as the length of this storage, so the two sizes must agree
    // for the kernel to read exactly the cleared bytes.
    static_assert(sizeof(sockaddr_storage) == SOCK_UNSPEC_ADDR_LEN, "the disconnect address is 128 bytes");
    int error = memset_s(addr, sizeof *addr, 0, sizeof *addr);
    if (error == 0) {
        addr->ss_family = AF_UNSPEC;
    }
    return error;
}

int SockDisconnectInWriteLock(int fd, SockConnectOperation connectTo, const char* failedLine)
{
    sockaddr_storage address;
    // The address is built before locking, so a failure here has no lock to release.
    int error = SockUnspecAddress(&address);
    if (error != 0) {
        return error;
    }
    error = QV_SchdfdLock(fd, SHCDPOLL_WRITE);
    if (error != 0) {
        return error;
    }
    error = connectTo(fd, reinterpret_cast<const sockaddr*>(&address), SOCK_UNSPEC_ADDR_LEN, SOCK_TIMEOUT_NONE);
    if (error != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "%s", failedLine);
    }
    QV_SchdfdUnlock(fd, SHCDPOLL_WRITE);
    return error;
}

int SockConnectAndWait(int fd, const sockaddr* addr, socklen_t addrLen, uint64_t timeout, bool inLock,
                       const SockConnectLines& lines)
{
    if (connect(fd, addr, addrLen) == 0) {
        // Connected at once. A nonzero result from here therefore comes from the netpoll add and
        // not from the connect.
        return QV_SchdfdNetpollAdd(fd);
    }
    int error = errno;
    // EINPROGRESS means the attempt goes on in the background; any other error ends the call
    // before a netpoll add or a wait.
    if (error != EINPROGRESS) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "%sconnect failed, fd: %d", lines.prefix, fd);
        return error;
    }
    error = QV_SchdfdNetpollAdd(fd);
    if (error != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "%s", lines.netpollFailed);
        return error;
    }
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "%sconnect waiting, fd: %d", lines.prefix, fd);
    if (inLock) {
        error = SockWaitInLock(fd, SHCDPOLL_WRITE, timeout);
    } else {
        error = timeout == SOCK_TIMEOUT_NONE ? QV_SchdfdWait(fd, SHCDPOLL_WRITE)
                                             : QV_SchdfdWaitTimeout(fd, SHCDPOLL_WRITE, timeout);
    }
    QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "%sconnect wait over, fd: %d", lines.prefix, fd);
    if (error != 0) {
        return error;
    }
    // Writability only says that the attempt has ended, not how. SO_ERROR holds the outcome: for a
    // refused connection the wait returns 0, socketError reads ECONNREFUSED, and that value
    // becomes the result.
    int socketError = 0;
    socklen_t length = sizeof socketError;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length) != 0) {
        error = errno;
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "%sgetsockopt failed, fd: %d", lines.prefix, fd);
        return error;
    }
    if (socketError != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, socketError, "%sconnect failed, fd: %d", lines.prefix, fd);
        return socketError;
    }
    return 0;
}

int SockAccept(int listenFd, int* outFd, SockAddr* peer, uint64_t timeout, bool netpollAddOnAgain,
               const SockAcceptLines& lines, SockAcceptedHook onAccepted)
{
    socklen_t noLength = 0;
    sockaddr* address = nullptr;
    socklen_t* length = &noLength;
    // Accept overwrites *length with the peer address's length, so the buffer size is kept apart.
    // With a 128-byte buffer and an IPv4 peer, addrLen becomes 16 while capacity stays 128. It is
    // restored before each retry and lets the hook limit its reading.
    socklen_t capacity = 0;
    if (peer != nullptr && peer->sockaddr != nullptr) {
        address = reinterpret_cast<sockaddr*>(peer->sockaddr);
        length = &peer->addrLen;
        capacity = peer->addrLen;
    }
    int error = QV_SchdfdLock(listenFd, SHCDPOLL_READ);
    if (error != 0) {
        return error;
    }
    int fd = -1;
    // Readiness is only a hint, as the pending connection may be gone by the time of the retry, so
    // another EAGAIN leads to another wait. `timeout` is handed to each wait separately.
    for (;;) {
        int acceptError = 0;
        int fcntlError = 0;
        fd = SockAcceptInternal(listenFd, address, length, &acceptError, &fcntlError);
        if (fcntlError != 0) {
            QV_SchdfdUnlock(listenFd, SHCDPOLL_READ);
            return fcntlError;
        }
        if (fd >= 0) {
            break;
        }
        // EAGAIN alone means that no connection is pending yet; other errors are returned to the
        // caller without a retry.
        if (acceptError != EAGAIN) {
            QV_SchdfdUnlock(listenFd, SHCDPOLL_READ);
            QV_SCHED_LOG(LOG_LEVEL_ERROR, acceptError, "%saccept failed, fd: %d", lines.prefix, listenFd);
            return acceptError;
        }
        if (netpollAddOnAgain) {
            // Added before every wait: QV_SchdfdNetpollAdd of a descriptor already in the
            // netpoll is 0.
            error = QV_SchdfdNetpollAdd(listenFd);
            if (error != 0) {
                QV_SchdfdUnlock(listenFd, SHCDPOLL_READ);
                QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "SchdfdNetpollAdd failed!");
                return error;
            }
        }
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "%saccept waiting, fd: %d", lines.prefix, listenFd);
        int waited = SockWaitInLock(listenFd, SHCDPOLL_READ, timeout);
        QV_SCHED_LOG(LOG_LEVEL_INFO, 0, "%saccept wait over, fd: %d", lines.prefix, listenFd);
        if (waited != 0) {
            QV_SchdfdUnlock(listenFd, SHCDPOLL_READ);
            return waited;
        }
        *length = capacity;
    }
    // The hook runs before the registration below, so its success line means that accept
    // succeeded, not that the whole call did.
    if (onAccepted != nullptr) {
        onAccepted(peer, capacity, listenFd, fd);
    }
    // The accepted descriptor is still known only to this call, so its registration does not need
    // the listening socket's lock.
    QV_SchdfdUnlock(listenFd, SHCDPOLL_READ);
    // A failed registration closes the accepted socket (the fd layer's RegisterAndNetpollAdd).
    error = QV_SchdfdRegisterAndNetpollAdd(fd);
    if (error == 0) {
        *outFd = fd;
        return 0;
    }
    QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "%s SchdfdRegisterAndNetpollAdd failed, fd: %d", lines.shortName, fd);
    return error;
}

} // namespace Quorvel::Scheduler
