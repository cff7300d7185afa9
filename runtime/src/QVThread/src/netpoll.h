// Netpoll: one epoll instance per schedule, reached through a process-wide, replaceable table
// of the four epoll functions.
#pragma once

#include <pthread.h>
#include <sys/epoll.h>

#include <atomic>
#include <cstdint>

#include "platform/scheduler/sched_export.h"

// Error codes.
constexpr uint32_t NETPOLL_ERR_NULL_ARG = 0x10090001;
constexpr uint32_t NETPOLL_ERR_DOUBLE_REGISTERED = 0x10090003;
constexpr uint32_t NETPOLL_ERR_UNINITED = 0x10090004;

constexpr int NETPOLL_CREATE_SIZE = 1024;

typedef int (*EpollCreateFunc)(int size);
typedef int (*EpollCtlFunc)(int epfd, int op, int fd, struct epoll_event* event);
typedef int (*EpollWaitFunc)(int epfd, struct epoll_event* events, int maxEvents, int timeoutMs);
typedef int (*EpollCloseFunc)(int fd);

struct EpollRegister {
    pthread_mutex_t lock; // registration, unregistration and netpoll creation
    EpollCreateFunc epollCreate;
    EpollCtlFunc epollCtl;
    EpollWaitFunc epollWait;
    EpollCloseFunc close;
    std::atomic<int32_t> registered; // 1: the table is in use and cannot be replaced
};

struct Netpoll {
    int32_t epfd;
};
static_assert(sizeof(Netpoll) == sizeof(int32_t), "a netpoll record is its epoll descriptor");

extern "C" QV_DLL_EXPORT EpollRegister QV_GEpollRegister;

QV_SCHED_API Netpoll* QV_NetpollMetaDataInit(void);
QV_SCHED_API Netpoll* QV_NetpollCreate(void);
QV_SCHED_API int QV_NetpollCreateImpl(int32_t* out);
QV_SCHED_API int QV_NetpollAdd(Netpoll* netpoll, int32_t fd, void* userPointer, uint32_t events);
QV_SCHED_API int QV_NetpollDel(Netpoll* netpoll, int32_t fd);
QV_SCHED_API int QV_NetpollWait(Netpoll* netpoll, struct epoll_event* events, int32_t maxEvents, int32_t timeoutMs);
QV_SCHED_API void QV_NetpollExit(Netpoll* netpoll);
QV_SCHED_API int QV_NetpollFnRegister(EpollCreateFunc epollCreate, EpollCtlFunc epollCtl, EpollWaitFunc epollWait,
                                      EpollCloseFunc close);
QV_SCHED_API int QV_NetpollFnUnregister(void);

namespace Quorvel::Scheduler {
// The netpolls alive that got their descriptor through the table, by either route: a record
// is counted once however often it is given a descriptor. Counting sets `registered`; the
// exit of the last counted netpoll clears it; the exit of one never counted changes nothing.
void NetpollCounted(const Netpoll* netpoll);
void NetpollUncounted(const Netpoll* netpoll);
// The errno of a failed table call; EIO when the function left errno at 0.
int FailureErrno();
} // namespace Quorvel::Scheduler
