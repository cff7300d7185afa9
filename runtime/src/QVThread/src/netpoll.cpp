// Netpoll on Linux epoll: create, add, delete and wait, every call through the function table.
#include <cerrno>
#include <cstdlib>

#include "platform/scheduler/sched_log.h"
#include "runtime/src/QVThread/src/netpoll.h"

using Quorvel::Scheduler::FailureErrno;

// Creates epoll instances and drives them through QV_GEpollRegister, so a replaced table serves
// creation, control and wait alike. Two routes yield a descriptor: QV_NetpollCreate allocates the
// record, while QV_NetpollCreateImpl fills one that the caller supplies; both then count the
// record, which marks the table as in use. QV_NetpollCreate holds the table lock from the create
// call until the count, so no registration can change the functions in between. Add and delete
// return 0 or an error code, whereas wait returns the number of events or -1.
QV_SCHED_API Netpoll* QV_NetpollCreate(void)
{
    Netpoll* netpoll = QV_NetpollMetaDataInit();
    if (netpoll == nullptr) {
        return nullptr;
    }
    pthread_mutex_lock(&QV_GEpollRegister.lock);
    errno = 0;
    netpoll->epfd = QV_GEpollRegister.epollCreate(NETPOLL_CREATE_SIZE);
    if (netpoll->epfd < 0) {
        int error = errno;
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "epoll create failed");
        pthread_mutex_unlock(&QV_GEpollRegister.lock);
        free(netpoll);
        return nullptr;
    }
    Quorvel::Scheduler::NetpollCounted(netpoll);
    pthread_mutex_unlock(&QV_GEpollRegister.lock);
    return netpoll;
}

QV_SCHED_API int QV_NetpollCreateImpl(int32_t* out)
{
    if (out == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, NETPOLL_ERR_NULL_ARG, "arg is nullptr");
        return NETPOLL_ERR_NULL_ARG;
    }
    *out = QV_GEpollRegister.epollCreate(NETPOLL_CREATE_SIZE);
    if (*out == -1) {
        int error = FailureErrno();
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "epoll create failed");
        return error;
    }
    // `out` is the epfd of the netpoll record it fills (the record's only field).
    Quorvel::Scheduler::NetpollCounted(reinterpret_cast<const Netpoll*>(out));
    return 0;
}

QV_SCHED_API int QV_NetpollAdd(Netpoll* netpoll, int32_t fd, void* userPointer, uint32_t events)
{
    if (netpoll == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, NETPOLL_ERR_UNINITED, "netpoll uninited");
        return NETPOLL_ERR_UNINITED;
    }
    struct epoll_event event = {};
    // EPOLLET makes each registration edge-triggered: readiness is reported when it changes, so a
    // consumer has to read or write until EAGAIN before it relies on another event.
    event.events = events | EPOLLET;
    // The event's data is a union, so it carries this pointer in place of the fd; a waiter finds
    // the owner through data.ptr.
    event.data.ptr = userPointer;
    if (QV_GEpollRegister.epollCtl(netpoll->epfd, EPOLL_CTL_ADD, fd, &event) != 0) {
        int error = FailureErrno();
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "netpoll add failed, epfd: %d, fd: %d", netpoll->epfd, fd);
        return error;
    }
    return 0;
}

QV_SCHED_API int QV_NetpollDel(Netpoll* netpoll, int32_t fd)
{
    if (netpoll == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, NETPOLL_ERR_UNINITED, "netpoll uninited");
        return NETPOLL_ERR_UNINITED;
    }
    // EPOLL_CTL_DEL ignores the contents; the zeroed event only supplies a valid pointer.
    struct epoll_event event = {};
    if (QV_GEpollRegister.epollCtl(netpoll->epfd, EPOLL_CTL_DEL, fd, &event) != 0) {
        int error = FailureErrno();
        QV_SCHED_LOG(LOG_LEVEL_ERROR, error, "netpoll del failed, epfd: %d, fd: %d", netpoll->epfd, fd);
        return error;
    }
    return 0;
}

QV_SCHED_API int QV_NetpollWait(Netpoll* netpoll, struct epoll_event* events, int32_t maxEvents, int32_t timeoutMs)
{
    if (netpoll == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, NETPOLL_ERR_UNINITED, "netpoll uninited");
        return -1;
    }
    int n;
    // A signal restarts the wait with the full timeoutMs: interrupted 40 ms into a 100 ms wait,
    // the call can last about 140 ms.
    do {
        n = QV_GEpollRegister.epollWait(netpoll->epfd, events, maxEvents, timeoutMs);
    } while (n == -1 && errno == EINTR);
    if (n == -1) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, errno, "netpoll wait failed, epfd: %d, maxevents: %d", netpoll->epfd, maxEvents);
    }
    return n;
}
