// The epoll function table, its registration, and the netpoll record's allocation and exit.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/scheduler/sched_log.h"
#include "edgeguard/edgeguard.h"
#include "runtime/src/QVThread/src/netpoll.h"

extern "C" {
// Holds the process-wide epoll table and tracks when it may be replaced. It starts with the system
// functions; QV_NetpollFnRegister installs others only while `registered` is 0, and the flag is
// set by that registration or by counting a netpoll. A list of record addresses under its own
// mutex lets the exit of the last counted netpoll clear the flag. Records are allocated here
// without a descriptor, and QV_NetpollExit closes, uncounts and frees them.
EpollRegister QV_GEpollRegister = {
    PTHREAD_MUTEX_INITIALIZER, epoll_create, epoll_ctl, epoll_wait, close, {0},
};
}

namespace Quorvel::Scheduler {

namespace {
// A leaf lock: nothing else is taken while it is held.
std::mutex gCountedMutex;

// Never destroyed: a netpoll may exit during the process's own exit.
std::vector<const Netpoll*>& Counted()
{
    static auto* counted = new std::vector<const Netpoll*>();
    return *counted;
}
} // namespace

void NetpollCounted(const Netpoll* netpoll)
{
    std::lock_guard<std::mutex> hold(gCountedMutex);
    std::vector<const Netpoll*>& counted = Counted();
    // The address is the identity: a record given a second descriptor is found here, so one exit
    // still removes it.
    if (std::find(counted.begin(), counted.end(), netpoll) == counted.end()) {
        counted.push_back(netpoll);
    }
    // Stored even for an address already listed, which sets the flag again if an unregistration
    // has cleared it.
    QV_GEpollRegister.registered.store(1);
}

void NetpollUncounted(const Netpoll* netpoll)
{
    std::lock_guard<std::mutex> hold(gCountedMutex);
    std::vector<const Netpoll*>& counted = Counted();
    auto found = std::find(counted.begin(), counted.end(), netpoll);
    // Leaves the flag alone: the exit of an uncounted record must not release a table that
    // QV_NetpollFnRegister has claimed while the list is empty.
    if (found == counted.end()) {
        return;
    }
    counted.erase(found);
    if (counted.empty()) {
        QV_GEpollRegister.registered.store(0);
    }
}

// A replacement function may fail without setting errno, and a returned 0 would then read as
// success to the caller.
int FailureErrno()
{
    return errno != 0 ? errno : EIO;
}

} // namespace Quorvel::Scheduler

QV_SCHED_API Netpoll* QV_NetpollMetaDataInit(void)
{
    auto* netpoll = static_cast<Netpoll*>(malloc(sizeof(Netpoll)));
    if (netpoll == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, errno, "malloc failed, size: %u", static_cast<unsigned int>(sizeof(Netpoll)));
        return nullptr;
    }
    int rc = memset_s(netpoll, sizeof(Netpoll), 0, sizeof(Netpoll));
    if (rc != 0) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, rc, "memset_s failed");
        free(netpoll);
        return nullptr;
    }
    return netpoll;
}

QV_SCHED_API void QV_NetpollExit(Netpoll* netpoll)
{
    if (netpoll == nullptr) {
        return;
    }
    // Closed before uncounting, since uncounting may clear `registered` and let in another table,
    // whose close might not know this descriptor.
    QV_GEpollRegister.close(netpoll->epfd);
    // Must precede the free: once freed, the address could go to a new netpoll, and this call
    // would then remove that one's entry.
    Quorvel::Scheduler::NetpollUncounted(netpoll);
    free(netpoll);
}

QV_SCHED_API int QV_NetpollFnRegister(EpollCreateFunc epollCreate, EpollCtlFunc epollCtl, EpollWaitFunc epollWait,
                                      EpollCloseFunc close)
{
    // All four are required, because a descriptor made by one implementation means nothing to
    // another's functions.
    if (epollCreate == nullptr || epollCtl == nullptr || epollWait == nullptr || close == nullptr) {
        QV_SCHED_LOG(LOG_LEVEL_ERROR, NETPOLL_ERR_NULL_ARG, "arg is nullptr");
        return NETPOLL_ERR_NULL_ARG;
    }
    pthread_mutex_lock(&QV_GEpollRegister.lock);
    // Tested under the lock that QV_NetpollCreate also holds, so a creation there has either set
    // the flag already or will use the new functions.
    if (QV_GEpollRegister.registered.load() != 0) {
        pthread_mutex_unlock(&QV_GEpollRegister.lock);
        QV_SCHED_LOG(LOG_LEVEL_ERROR, NETPOLL_ERR_DOUBLE_REGISTERED, "double registered");
        return NETPOLL_ERR_DOUBLE_REGISTERED;
    }
    QV_GEpollRegister.epollCreate = epollCreate;
    QV_GEpollRegister.epollCtl = epollCtl;
    QV_GEpollRegister.epollWait = epollWait;
    QV_GEpollRegister.close = close;
    // Claims the table before any netpoll exists, so a second registration is refused meanwhile.
    QV_GEpollRegister.registered.store(1);
    pthread_mutex_unlock(&QV_GEpollRegister.lock);
    return 0;
}

QV_SCHED_API int QV_NetpollFnUnregister(void)
{
    pthread_mutex_lock(&QV_GEpollRegister.lock);
    QV_GEpollRegister.epollCreate = epoll_create;
    QV_GEpollRegister.epollCtl = epoll_ctl;
    QV_GEpollRegister.epollWait = epoll_wait;
    QV_GEpollRegister.close = ::close;
    QV_GEpollRegister.registered.store(0);
    pthread_mutex_unlock(&QV_GEpollRegister.lock);
    return 0;
}
