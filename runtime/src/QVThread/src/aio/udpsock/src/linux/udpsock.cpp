// UDP disconnect on Linux: a connect to AF_UNSPEC dissolves the association; no fd lock.
#include "platform/scheduler/sched_log.h"
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"
#include "runtime/src/QVThread/src/aio/udpsock/src/udpsock_common.h"
#include "runtime/src/QVThread/src/page_size.h"

// Undoes a UDP connect by giving QV_UdpsockConnect an address that names no peer; whichever step
// fails first supplies the returned error.
QV_PAGE_SIZE_CONSTRUCTOR()

QV_SCHED_API int QV_UdpsockDisconnect(SignedSocket fd)
{
    sockaddr_storage address;
    int error = Quorvel::Scheduler::SockUnspecAddress(&address);
    if (error != 0) {
        return error;
    }
    error = QV_UdpsockConnect(fd, reinterpret_cast<const sockaddr*>(&address),
                              Quorvel::Scheduler::SOCK_UNSPEC_ADDR_LEN);
    // A second log line for the same error: QV_UdpsockConnect has already logged it with the fd.
    if (error != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "UdpsockConnect failed");
    }
    return error;
}
