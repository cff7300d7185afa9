// Foreign threads: an OS thread the runtime did not start that calls into managed code is
// adopted for the call (a mutator, and a user thread of the default schedule when there is one)
// and released after it.
#include "platform/runtime/mutator_manager.h"
#include "platform/runtime/qvthread_handles.h"
#include "platform/runtime/thread_local_data.h"
#include "platform/runtime/transition_calls.h"
#include "platform/scheduler/scheduler.h"
#include "runtime/src/managed_context.h"

using namespace VorneRuntime;

bool VRT_NewForeignQVThread()
{
    ThreadLocalData* data = ThreadLocal::GetThreadLocalData();
    if (data->mutator != nullptr) {
        return false;
    }
    QV_Schedule* schedule = __atomic_load_n(&QV_GScheduleManager.defaultSchedule, __ATOMIC_ACQUIRE);
    data->adoptedQVThread = schedule != nullptr && QV_QVThreadSelf() == nullptr &&
        QV_QVThreadAdoptForeign(schedule) != nullptr;
    Mutator* mutator = MutatorManager::Instance().CreateMutator();
    if (data->adoptedQVThread) {
        QV_QVThreadSetMutator(mutator);
    }
    data->foreign = true;
    // The stack base: one link above this function, the frame of the stub that called it.
    VRT_PreRunManagedCode(mutator, 1, data);
    return true;
}

int VRT_EndForeignQVThread()
{
    ThreadLocalData* data = ThreadLocal::GetThreadLocalData();
    if (!data->foreign) {
        return 0;
    }
    data->foreign = false;
    Mutator* mutator = data->mutator;
    if (data->adoptedQVThread) {
        data->adoptedQVThread = false;
        QVThreadHandles::EndCurrent();
        QV_QVThreadSetMutator(nullptr);
        QV_QVThreadReleaseForeign();
    }
    MutatorManager::Instance().DestroyMutator(mutator);
    return 1;
}
