// The thread-local record of every OS thread: constant-initialised, initial-exec TLS, so reading
// it costs no call and no allocation, from the first instruction of a thread to its last.
#include "platform/runtime/thread_local_data.h"

#include <pthread.h>

#include "platform/scheduler/scheduler.h"

namespace VorneRuntime {

// The scheduler core's record lies in the words 0x10 to 0x27 of ours.
static_assert(offsetof(QV_ThreadLocal, qvthread) == offsetof(ThreadLocalData, schedulerWords));
static_assert(offsetof(QV_ThreadLocal, thread) == offsetof(ThreadLocalData, schedulerWords) + sizeof(void*));
static_assert(offsetof(QV_ThreadLocal, schedule) == offsetof(ThreadLocalData, schedulerWords) + 2 * sizeof(void*));
static_assert(sizeof(QV_ThreadLocal) <= offsetof(ThreadLocalData, stackLimit));

namespace {

constinit thread_local ThreadLocalData g_record __attribute__((tls_model("initial-exec"))){};

} // namespace

ThreadLocalData* ThreadLocal::GetThreadLocalData()
{
    ThreadLocalData* data = &g_record;
    if (data->allocationBufferWord == nullptr) {
        data->allocationBufferPointer = &data->allocationBuffer;
        data->allocationBufferWord = &data->allocationBufferPointer;
    }
    return data;
}

QV_ThreadLocal* ThreadLocal::SchedulerRecord()
{
    return reinterpret_cast<QV_ThreadLocal*>(GetThreadLocalData());
}

void ThreadLocal::KnowStack(ThreadLocalData* data)
{
    if (data->stackHigh != 0) {
        return;
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        return;
    }
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && size != 0) {
        data->stackLow = reinterpret_cast<uintptr_t>(low);
        data->stackHigh = data->stackLow + size;
    }
    pthread_attr_destroy(&attr);
}

} // namespace VorneRuntime

VorneRuntime::ThreadLocalData* VRT_GetThreadLocalData()
{
    return VorneRuntime::ThreadLocal::GetThreadLocalData();
}
