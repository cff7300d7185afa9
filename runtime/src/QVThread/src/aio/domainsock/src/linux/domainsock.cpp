// Unix-domain disconnect on Linux: a datagram socket's association is dissolved by a connect
// to AF_UNSPEC, in the write lock; stream sockets have no disconnect.
#include <sys/socket.h>

#include <cerrno>

#include "platform/scheduler/sched_log.h"
#include "runtime/src/QVThread/src/aio/domainsock/src/domainsock_common.h"
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"
#include "runtime/src/QVThread/src/page_size.h"

QV_PAGE_SIZE_CONSTRUCTOR()

QV_SCHED_API int DomainsockDisconnect(SignedSocket fd)
{
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        int error = errno;
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "getsockopt failed, fd: %d", fd);
        return error;
    }
    if (type != SOCK_DGRAM) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, SOCK_ERR_TYPE_INVALID, "unix socket type isn't SOCK_DGRAM, fd: %d", fd);
        return static_cast<int>(SOCK_ERR_TYPE_INVALID);
    }
    return Quorvel::Scheduler::SockDisconnectInWriteLock(fd, QV_DomainsockConnect, "DomainsockConnect failed");
}
