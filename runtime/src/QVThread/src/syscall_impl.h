// System-call hand-off: a user thread announces a blocking call so that the monitor may give its
// processor to another OS thread meanwhile, and takes the processor back (or finds another one)
// when the call returns.
#pragma once

#include <cerrno>

#include "platform/scheduler/sched_export.h"

struct QV_Processor;
struct QV_QVThread;

// Off a user thread both only return.
QV_SCHED_API void QV_SyscallEnter(void);
QV_SCHED_API void QV_SyscallExit(void);
// Takes `processor` back for the calling OS thread unless the monitor handed it off.
QV_SCHED_API bool QV_SyscallFastExit(QV_Processor* processor);
// The slow exit, on the OS thread's scheduling stack: another processor, or the global run queue.
QV_SCHED_API int QV_SyscallExit0(QV_QVThread* thread);

namespace Quorvel::Scheduler {

// Brackets one blocking C library call; the call's errno survives the exit, whose slow path
// may change it.
template <typename Call>
int Bracketed(Call call)
{
    QV_SyscallEnter();
    auto result = call();
    int error = errno;
    QV_SyscallExit();
    errno = error;
    return static_cast<int>(result);
}

} // namespace Quorvel::Scheduler
