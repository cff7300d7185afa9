// The transition hooks: what the stubs record of the managed frames they leave and re-enter,
// and the state-word changes around them (atomic exchanges of the mutator's state word).
#include "runtime/src/managed_context.h"

#include "platform/runtime/heap.h"
#include "platform/runtime/mutator_manager.h"
#include "platform/runtime/thread_local_data.h"
#include "runtime/src/pending_exception.h"
#include "runtime/src/runtime_stubs.h"

using namespace VorneRuntime;

namespace {

template <typename T>
T& FrameSlot(void* stubFp, intptr_t offset)
{
    return *reinterpret_cast<T*>(static_cast<char*>(stubFp) + offset);
}

Mutator* MutatorOf(ThreadLocalData* tld)
{
    return tld != nullptr ? tld->mutator : nullptr;
}

// The state word back to running managed code; a suspension requested meanwhile (a flag, or a
// thread held in native code whose marker asks) is answered once the thread is back.
void ReturnToManagedCode(Mutator* mutator, ThreadLocalData* tld)
{
    if (mutator->state.load() == MUTATOR_RUNNING_MANAGED) {
        return;
    }
    mutator->state.exchange(MUTATOR_RUNNING_MANAGED);
    if (mutator->suspensionFlags.load() != 0 ||
        (mutator->unwindContext.status == 3 && tld->suspensionMarker.load() == -1)) {
        mutator->HandleSuspensionRequest();
    }
}

// The leave without its pending-exception step; the mutator, or null.
Mutator* LeaveNativeCode(ThreadLocalData* tld, bool entered)
{
    Mutator* mutator = MutatorOf(tld);
    if (mutator == nullptr) {
        return nullptr;
    }
    if (entered) {
        ReturnToManagedCode(mutator, tld);
    }
    mutator->unwindContext.GoIntoManagedCode();
    return mutator;
}

} // namespace

void VRT_SaveTopManagedContextToN2CStub(void* stubFp)
{
    Mutator* mutator = Mutator::GetMutator();
    UnwindContext context; // a thread without a mutator parks an empty context
    if (mutator != nullptr) {
        context = mutator->unwindContext;
    }
    FrameSlot<const uint32_t*>(stubFp, N2C_SAVED_PC) = context.frame.pc;
    FrameSlot<void*>(stubFp, N2C_SAVED_FA) = context.frame.fa;
    FrameSlot<uint32_t>(stubFp, N2C_SAVED_STATUS) = context.status;
    if (mutator != nullptr) {
        mutator->unwindContext.GoIntoManagedCode();
    }
}

void VRT_RestoreTopManagedContextFromN2CStub(void* stubFp)
{
    Mutator* mutator = Mutator::GetMutator();
    if (mutator == nullptr) {
        return;
    }
    UnwindContext& context = mutator->unwindContext;
    context.frame.pc = FrameSlot<const uint32_t*>(stubFp, N2C_SAVED_PC);
    context.frame.fa = FrameSlot<void*>(stubFp, N2C_SAVED_FA);
    context.status = FrameSlot<uint32_t>(stubFp, N2C_SAVED_STATUS);
}

void VRT_SaveC2NContext(const uint32_t* anchorPc, void* anchorFa, ThreadLocalData* tld)
{
    if (Mutator* mutator = MutatorOf(tld)) {
        mutator->unwindContext.GoIntoNativeCode(anchorPc, anchorFa);
    }
}

void VRT_DeleteC2NContext(ThreadLocalData* tld)
{
    if (Mutator* mutator = MutatorOf(tld)) {
        mutator->unwindContext.GoIntoManagedCode();
    }
}

void VRT_UpdateUwContext(const uint32_t* pc, void* fa, uint32_t status, ThreadLocalData* tld)
{
    if (Mutator* mutator = MutatorOf(tld)) {
        mutator->unwindContext.frame.pc = pc;
        mutator->unwindContext.frame.fa = fa;
        __atomic_store_n(&mutator->unwindContext.status, status, __ATOMIC_RELEASE);
    }
}

bool VRT_C2N_Enter(const uint32_t* anchorPc, void* anchorFa, ThreadLocalData* tld)
{
    Mutator* mutator = MutatorOf(tld);
    if (mutator == nullptr) {
        return false;
    }
    mutator->unwindContext.GoIntoNativeCode(anchorPc, anchorFa);
    if (mutator->state.load() != MUTATOR_RUNNING_MANAGED) {
        return false;
    }
    mutator->state.exchange(MUTATOR_IN_SAFE_REGION);
    return true;
}

ThreadLocalData* VRT_C2N_Leave(bool entered)
{
    ThreadLocalData* tld = VRT_GetThreadLocalData();
    if (tld == nullptr) {
        return nullptr;
    }
    Mutator* mutator = LeaveNativeCode(tld, entered);
    if (mutator != nullptr && mutator->pendingException != nullptr) {
        VRT_ThrowPendingException(nullptr);
    }
    return tld;
}

void RuntimeStubs_C2NUnwindLeave(bool entered)
{
    LeaveNativeCode(VRT_GetThreadLocalData(), entered);
}

void VRT_PreRunManagedCode(Mutator* mutator, int frames, ThreadLocalData* tld)
{
    if (MutatorManager::Instance().IsSynchronizing()) {
        mutator->suspensionFlags.fetch_or(SUSPENSION_SYNCHRONIZE);
        if (mutator->state.load() == MUTATOR_RUNNING_MANAGED) {
            mutator->state.exchange(MUTATOR_IN_SAFE_REGION);
        }
    }
    mutator->SetManagedContext(true);
    ReturnToManagedCode(mutator, tld);
    // The caller's frame address, then `frames` links up the chain of saved frame pointers.
    void* fa = *static_cast<void**>(__builtin_frame_address(0));
    for (int i = 0; i < frames && fa != nullptr; ++i) {
        fa = *static_cast<void**>(fa);
    }
    mutator->stackBaseFa = fa;
    mutator->unwindContext.GoIntoManagedCode();
    mutator->gcPhase.store(Heap::GetHeap().GetNewMutatorStateByte());
    mutator->InitStackInfo(tld);
}
