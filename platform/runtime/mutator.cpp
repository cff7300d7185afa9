// The mutator stand-in: its thread binding, stack info and suspension answer.
#include "platform/runtime/mutator.h"

#include "platform/runtime/thread_local_data.h"

namespace VorneRuntime {

namespace {

// Binds a mutator to its thread's stack and answers suspension requests on it. The hook is shared
// by all mutators, while flags and counters belong to each one.
std::atomic<Mutator::SuspensionHook> g_suspensionHook{nullptr};

} // namespace

Mutator* Mutator::GetMutator()
{
    return ThreadLocal::GetThreadLocalData()->mutator;
}

Mutator::~Mutator()
{
    for (ExceptionHelper* helper : exceptionHelpers) {
        delete helper;
    }
}

void Mutator::HandleSuspensionRequest()
{
    const uint32_t flags = suspensionFlags.load();
    if (SuspensionHook hook = g_suspensionHook.load()) {
        hook(this, flags);
    }
    suspensionsHandled.fetch_add(1);
    // Clears only the flags read above. If 2 was seen and 4 arrives while the hook runs, 4 stays
    // set for the next request.
    suspensionFlags.fetch_and(~flags);
}

void Mutator::SetSuspensionHookForTesting(SuspensionHook hook)
{
    g_suspensionHook.store(hook);
}

void Mutator::InitStackInfo(ThreadLocalData* data)
{
    ThreadLocal::KnowStack(data);
    stackLow = data->stackLow;
    stackHigh = data->stackHigh;
    // With unknown bounds the limit is left as it was; RuntimeStubs_StackGrow treats 0 as no
    // limit.
    if (stackLow != 0) {
        data->stackLimit = stackLow + kReservedStackBytes;
    }
}

} // namespace VorneRuntime
