// The thread entry points of compiled code: user threads of the runtime's schedule, their
// handles, names, states and Thread objects, sleeping, and the exclusive scope.
#include <cstdint>

#include "platform/runtime/qvthread_handles.h"
#include "platform/runtime/runtime_concurrency.h"
#include "platform/runtime/thread_local_data.h"
#include "platform/runtime/vcc_entry_points.h"
#include "platform/runtime/vcc_test_control.h"
#include "runtime/src/runtime_stubs.h"
#include "runtime/src/vrt_sleep.h"

using VorneRuntime::QVThreadHandle;
using VorneRuntime::QVThreadHandles;

void* QV_VCC_NewQVThread(QVThreadEntry entry, void* argument, int64_t)
{
    QV_Schedule* schedule = VorneRuntime::RuntimeConcurrency().GetThreadScheduler();
    return QVThreadHandles::Start(schedule, entry, argument);
}

void* QV_VRT_GetCurrentQVThread()
{
    VorneRuntime::RuntimeConcurrency(); // its hooks let the handle go when the thread ends
    return QVThreadHandles::Current();
}

int64_t QV_VRT_GetQVThreadId(void* thread)
{
    return QVThreadHandles::Id(static_cast<QVThreadHandle*>(thread));
}

int32_t QV_VRT_GetQVThreadState(void* thread)
{
    return QVThreadHandles::State(static_cast<QVThreadHandle*>(thread));
}

void QV_VRT_SetQVThreadName(void* thread, const uint8_t* name, size_t length)
{
    QVThreadHandles::SetName(static_cast<QVThreadHandle*>(thread), name, length);
}

void QV_VRT_Sleep(int64_t ns)
{
    VRT_Sleep(ns);
}

// The Thread object sits in word 2 of the user thread's record, where the collector's pass
// reaches it; the thread's end clears it.
bool QV_VCC_IsThreadObjectInited()
{
    return QV_VCC_GetCurrentQVThreadObject() != nullptr;
}

void* QV_VCC_GetCurrentQVThreadObject()
{
    QV_QVThread* self = QV_QVThreadSelf();
    return self != nullptr ? __atomic_load_n(&self->refSlots[0], __ATOMIC_ACQUIRE) : nullptr;
}

void QV_VCC_SetCurrentQVThreadObject(void* threadObject)
{
    if (QV_QVThread* self = QV_QVThreadSelf()) {
        __atomic_store_n(&self->refSlots[0], threadObject, __ATOMIC_RELEASE);
    }
}

namespace {

struct ClosureWords {
    const void* function;
    void* environment;
};

} // namespace

// The stand-in has no collector phase to hold off: the scope is the runner's call of the body
// on the calling thread.
void QV_VCC_ExclusiveScope(void* runner, void* body)
{
    if (runner == nullptr || body == nullptr) {
        return;
    }
    const auto* run = static_cast<const ClosureWords*>(runner);
    const auto* inner = static_cast<const ClosureWords*>(body);
#if defined(__x86_64__)
    ExecuteQuorvelStub(reinterpret_cast<uint64_t>(run->environment), reinterpret_cast<uint64_t>(inner->function),
                       reinterpret_cast<uint64_t>(inner->environment), run->function, VRT_GetThreadLocalData());
#else
    auto call = reinterpret_cast<void (*)(void*, ClosureWords)>(const_cast<void*>(run->function));
    call(run->environment, *inner);
#endif
}

void QvStandIn_FailNextQVThreads(int64_t count)
{
    QVThreadHandles::FailNextStarts(count);
}

int64_t QvStandIn_QVThreadName(void* thread, char* buffer, int64_t capacity)
{
    std::string name = QVThreadHandles::Name(static_cast<QVThreadHandle*>(thread));
    for (size_t i = 0; i < name.size() && static_cast<int64_t>(i) < capacity; ++i) {
        buffer[i] = name[i];
    }
    return static_cast<int64_t>(name.size());
}
