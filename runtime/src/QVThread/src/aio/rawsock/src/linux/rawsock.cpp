// Raw disconnect on Linux: a connect to AF_UNSPEC in the write lock.
#include "runtime/src/QVThread/src/aio/rawsock/src/rawsock_common.h"
#include "runtime/src/QVThread/src/aio/sock_kind_ops.h"
#include "runtime/src/QVThread/src/page_size.h"

QV_PAGE_SIZE_CONSTRUCTOR()

QV_SCHED_API int QV_RawsockDisconnect(SignedSocket fd)
{
    return Quorvel::Scheduler::SockDisconnectInWriteLock(fd, QV_RawsockConnect, "RawsockConnect failed");
}
