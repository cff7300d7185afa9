// The safe region: the mutator's state word changed by atomic exchange; leaving answers a
// suspension requested meanwhile.
#include "platform/runtime/mutator.h"
#include "platform/runtime/thread_local_data.h"
#include "platform/runtime/transition_calls.h"

using namespace VorneRuntime;

bool VRT_LeaveSaferegion()
{
    Mutator* mutator = Mutator::GetMutator();
    if (mutator == nullptr) {
        return false;
    }
    const bool wasIn = mutator->state.exchange(MUTATOR_RUNNING_MANAGED) == MUTATOR_IN_SAFE_REGION;
    if (wasIn && mutator->suspensionFlags.load() != 0) {
        mutator->HandleSuspensionRequest();
    }
    return wasIn;
}

void VRT_EnterSaferegion(bool)
{
    Mutator* mutator = Mutator::GetMutator();
    if (mutator != nullptr) {
        mutator->state.exchange(MUTATOR_IN_SAFE_REGION);
    }
}

void VRT_SetStackGrow(bool on)
{
    ThreadLocal::GetThreadLocalData()->stackGrow = on;
}
