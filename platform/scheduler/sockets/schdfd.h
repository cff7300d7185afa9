// The fd layer: a record per registered socket descriptor with its poll descriptor and one lock
// per direction, the waits for a direction's readiness (through the poll layer on a user thread,
// ppoll elsewhere) and the close that wakes every waiter. docs/sockets-standin.md.
#pragma once

#include <cstdint>

#include "platform/scheduler/sched_export.h"
#include "runtime/src/QVThread/src/aio/sock_comm_hooks.h"

// Codes of the fd layer (socket module 0x0C).
constexpr uint32_t SCHDFD_ERR_TIMEOUT = 0x100c0001;        // the timed wait ran out
constexpr uint32_t SCHDFD_ERR_CLOSED = 0x100c0002;         // the descriptor was closed (or is being closed)
constexpr uint32_t SCHDFD_ERR_NOT_REGISTERED = 0x100c0003; // no record for the descriptor
constexpr uint32_t SCHDFD_ERR_NO_MEMORY = 0x100c0004;
constexpr uint32_t SCHDFD_ERR_NETPOLL = 0x100c0005; // no netpoll to add to (not on a user thread) or its add failed
constexpr uint32_t SCHDFD_ERR_BAD_FD = 0x100c0006;  // no open descriptor of that number (or past the table)

// 0 (also when already registered), or an error after which the descriptor is not registered.
QV_SCHED_API int QV_SchdfdRegister(int fd);
// Adds a registered descriptor to the calling user thread's schedule's netpoll; 0 when it is in
// a netpoll already.
QV_SCHED_API int QV_SchdfdNetpollAdd(int fd);
// Both; on failure the descriptor is closed (and unregistered).
QV_SCHED_API int QV_SchdfdRegisterAndNetpollAdd(int fd);
// The direction's lock of a registered descriptor: a user thread that finds it held parks on
// the lock's wait queue (its processor runs others). SCHDFD_ERR_CLOSED once the descriptor is closed.
QV_SCHED_API int QV_SchdfdLock(int fd, SchdpollEventType direction);
QV_SCHED_API void QV_SchdfdUnlock(int fd, SchdpollEventType direction);
// Waits for the direction's readiness; the caller holds the direction's lock. 0 when ready,
// SCHDFD_ERR_TIMEOUT, SCHDFD_ERR_CLOSED, or another error. Time-outs are nanoseconds.
QV_SCHED_API int QV_SchdfdWaitInlock(int fd, SchdpollEventType direction);
QV_SCHED_API int QV_SchdfdWaitInlockTimeout(int fd, SchdpollEventType direction, uint64_t timeout);
// The same for a caller that may not hold the direction's lock: the lock is taken for the wait
// unless the calling thread holds it already.
QV_SCHED_API int QV_SchdfdWait(int fd, SchdpollEventType direction);
QV_SCHED_API int QV_SchdfdWaitTimeout(int fd, SchdpollEventType direction, uint64_t timeout);
// Marks both directions closed and wakes every waiter and lock waiter; the netpoll delete and
// the descriptor's close follow at once, or when the last call still using the record leaves.
// A descriptor that is not registered is closed at once. 0, SCHDFD_ERR_CLOSED (a second close)
// or close's errno.
QV_SCHED_API int QV_SchdfdClose(int fd);

namespace Quorvel::Scheduler {

struct SchdfdRecord;

// A counted hold of a descriptor's record (null when it is not registered or is being closed),
// for the socket layer's operations; every Hold is followed by one Drop.
SchdfdRecord* SchdfdHold(int fd, int* error);
void SchdfdDrop(SchdfdRecord* record);
int SchdfdFd(const SchdfdRecord* record);
int SchdfdLockRecord(SchdfdRecord* record, SchdpollEventType direction);
void SchdfdUnlockRecord(SchdfdRecord* record, SchdpollEventType direction);
// The wait of a lock holder until an absolute monotonic deadline (ns; UINT64_MAX for none).
int SchdfdWaitRecord(SchdfdRecord* record, SchdpollEventType direction, uint64_t deadline);
// The monotonic deadline of a time-out (UINT64_MAX for none).
uint64_t SchdfdDeadline(uint64_t timeout);
// The kind the socket layer found for the record (-1 until it is set).
int32_t SchdfdKind(const SchdfdRecord* record);
void SchdfdSetKind(SchdfdRecord* record, int32_t kind);

} // namespace Quorvel::Scheduler
