// Unwinding across the stubs: an N2C stub frame leads to the top managed context it parked.
#include "runtime/src/unwind_context.h"

#include "runtime/src/runtime_stubs.h"

namespace VorneRuntime {

namespace {

// Steps from a frame to its caller and records where a thread leaves managed code.
// GoIntoNativeCode parks a position in frame and status; the N2C stub path reads a saved one back
// at fixed offsets from the stub's frame pointer.
template <typename T>
T FrameSlot(void* stubFp, intptr_t offset)
{
    return *reinterpret_cast<const T*>(static_cast<const char*>(stubFp) + offset);
}

} // namespace

bool UnwindContext::UnwindToCallerContext(UnwindContext& caller) const
{
    if (frameType != UNWIND_FRAME_N2C_STUB) {
        return frame.UnwindToCallerMachineFrame(caller.frame);
    }
    return UnwindToCallerContextFromN2CStub(caller);
}

bool UnwindContext::UnwindToCallerContextFromN2CStub(UnwindContext& caller) const
{
    const uint32_t saved = FrameSlot<uint32_t>(frame.fa, N2C_SAVED_STATUS);
    switch (saved) {
        case 0:
        case UNWIND_STATUS_NATIVE:
        case 3:
            caller.frame.fa = FrameSlot<void*>(frame.fa, N2C_SAVED_FA);
            caller.frame.pc = FrameSlot<const uint32_t*>(frame.fa, N2C_SAVED_PC);
            break;
        // GoIntoManagedCode nulls the frame before setting this status, so there is no parked
        // position to resume from and the walk follows the stub's own frame.
        case UNWIND_STATUS_MANAGED: frame.UnwindToCallerMachineFrame(caller.frame); break;
        default: break;
    }
    caller.status = UNWIND_STATUS_MANAGED;
    return true;
}

void UnwindContext::GoIntoManagedCode()
{
    frame.fa = nullptr;
    frame.pc = nullptr;
    __atomic_store_n(&status, UNWIND_STATUS_MANAGED, __ATOMIC_RELEASE); // read by the scheduler's status check
}

void UnwindContext::GoIntoNativeCode(const uint32_t* framePc, void* frameAddress)
{
    frame.pc = framePc;
    frame.fa = frameAddress;
    // Stored last with release order: a thread that acquires status 2 also sees the pc and fa
    // written above.
    __atomic_store_n(&status, UNWIND_STATUS_NATIVE, __ATOMIC_RELEASE);
}

} // namespace VorneRuntime
