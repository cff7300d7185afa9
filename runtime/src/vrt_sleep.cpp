// VRT_Sleep.
#include "runtime/src/vrt_sleep.h"

#include "platform/scheduler/scheduler.h"

// Returns the timer call's result, or 0 after merely yielding.
int VRT_Sleep(int64_t ns)
{
    if (ns <= 0) {
        QVThreadTryResched();
        return 0;
    }
    return QV_TimerSleep(ns);
}
