// The mutator hooks of the scheduler.
#include "runtime/src/mutator_hooks.h"

#include "platform/runtime/mutator_manager.h"
#include "platform/runtime/thread_local_data.h"
#include "runtime/src/concurrency_model.h"
#include "runtime/src/managed_context.h"

using namespace VorneRuntime;

int VRT_CreateMutator(void)
{
    Mutator* mutator = MutatorManager::Instance().CreateMutator();
    // The scheduler hands it to the destructor hook when the thread ends.
    QV_QVThreadSetMutator(mutator);
#if defined(__arm__)
    // 32-bit ARM frames keep no chain of caller links to follow up to the thread's entry.
    VRT_PreRunManagedCode(mutator, 0, VRT_GetThreadLocalData());
#else
    VRT_PreRunManagedCode(mutator, 1, VRT_GetThreadLocalData());
#endif
    return 0;
}

int VRT_TransitMutatorToExit(void)
{
    MutatorManager::Instance().TransitMutatorToExit();
    return 0;
}

void VRT_DestroyMutator(void* mutator)
{
    MutatorManager::Instance().DestroyMutator(static_cast<Mutator*>(mutator));
}

namespace {

bool InNativeCode(const Mutator* mutator)
{
    return __atomic_load_n(&mutator->unwindContext.status, __ATOMIC_ACQUIRE) == UNWIND_STATUS_NATIVE &&
        mutator->state.load() != MUTATOR_RUNNING_MANAGED;
}

} // namespace

bool VRT_CheckMutatorStatus(void* arg)
{
    auto* mutator = static_cast<Mutator*>(arg);
    if (!InNativeCode(mutator)) {
        return false;
    }
    // Published before the second look: a thread leaving native code meanwhile sees the flag.
    mutator->suspensionFlags.fetch_or(SUSPENSION_NATIVE_CHECK);
    if (InNativeCode(mutator)) {
        return true;
    }
    mutator->suspensionFlags.fetch_and(~SUSPENSION_NATIVE_CHECK);
    return false;
}

void VRT_VisitorCaller(QV_QVThread* thread, void* visitor)
{
    RootVisitor& visit = *static_cast<RootVisitor*>(visitor);
    visit(*reinterpret_cast<ObjectRef*>(&thread->refSlots[0]));
    visit(*reinterpret_cast<ObjectRef*>(&thread->refSlots[1]));
}
