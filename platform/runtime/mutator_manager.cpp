// The mutator manager stand-in.
#include "platform/runtime/mutator_manager.h"

#include <new>

#include "platform/runtime/check.h"
#include "platform/runtime/qvthread_handles.h"
#include "platform/runtime/thread_local_data.h"

namespace VorneRuntime {

// Creates, retires and destroys the mutators of threads, and offers each step to calls.
// CreateMutator links the mutator and the calling thread's data in both directions and allows one
// mutator per thread. TransitMutatorToExit only marks the state and ends the thread's handle; the
// link and the memory last until DestroyMutator.
MutatorManager& MutatorManager::Instance()
{
    static MutatorManager* manager = new MutatorManager(); // used by threads that end after exit
    return *manager;
}

Mutator* MutatorManager::CreateMutator()
{
    ThreadLocalData* data = ThreadLocal::GetThreadLocalData();
    VRT_CHECK(data->mutator == nullptr);
    Mutator* mutator = new (std::nothrow) Mutator();
    VRT_CHECK_DETAIL(mutator != nullptr, "new Mutator failed");
    mutator->threadLocalData = data;
    data->mutator = mutator;
    calls.Offer({MutatorCallKind::Create, mutator});
    return mutator;
}

void MutatorManager::TransitMutatorToExit()
{
    Mutator* mutator = Mutator::GetMutator();
    if (mutator != nullptr) {
        mutator->state.exchange(MUTATOR_IN_SAFE_REGION);
    }
    // The thread is ending: its handle lets go of the scheduler's record before it is reused.
    QVThreadHandles::EndCurrent();
    // Offered even when the thread has no mutator, in which case the entry carries null.
    calls.Offer({MutatorCallKind::TransitToExit, mutator});
}

void MutatorManager::DestroyMutator(Mutator* mutator)
{
    if (mutator == nullptr) {
        return;
    }
    // Offered before the delete, while the pointer still refers to a live mutator.
    calls.Offer({MutatorCallKind::Destroy, mutator});
    ThreadLocalData* data = mutator->threadLocalData;
    // Unlinks only if the thread data still names this mutator, so a different one bound there is
    // kept.
    if (data != nullptr && data->mutator == mutator) {
        data->mutator = nullptr;
    }
    delete mutator;
}

void MutatorManager::SetSynchronizingForTesting(bool on)
{
    if (on) {
        flags.fetch_or(FLAG_SYNCHRONIZING);
    } else {
        // ~ promotes to int, so the mask is narrowed back to a byte; the other flag bits are kept.
        flags.fetch_and(static_cast<uint8_t>(~FLAG_SYNCHRONIZING));
    }
}

} // namespace VorneRuntime
