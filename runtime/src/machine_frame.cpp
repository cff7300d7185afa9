// The machine frame: predicates by the stubs' return-address labels and the managed core's
// stack manager, and the step to the caller through the frame record.
#include "runtime/src/machine_frame.h"

#include "platform/runtime/stack_manager.h"
#include "platform/runtime/stub_labels.h"
#include "runtime/src/runtime_stubs.h"

namespace VorneRuntime {

MachineFrame::~MachineFrame()
{
    // Volatile stores: the compiler may drop plain stores into an object whose life ends.
    *static_cast<void* volatile*>(&fa) = nullptr;
    *static_cast<const uint32_t* volatile*>(&pc) = nullptr;
}

bool MachineFrame::IsN2CStubFrame() const
{
    return pc == unwindPCForN2CStub || pc == unwindPCForExclusiveStubFull;
}

bool MachineFrame::IsExclusiveStubFrame() const
{
    return pc == unwindPCForExclusiveStub;
}

bool MachineFrame::IsC2NStubFrame() const
{
    return pc == unwindPCForC2NStub;
}

bool MachineFrame::IsStackGrowStubFrame() const
{
    return pc == unwindPCForStackGrowStub;
}

bool MachineFrame::IsSafepointHandlerStubFrame() const
{
    return pc == unwindPCForSafepointHandlerStub;
}

bool MachineFrame::IsC2RStubFrame() const
{
    const auto at = reinterpret_cast<uintptr_t>(pc);
    return reinterpret_cast<uintptr_t>(unwindPCForC2RStubStart) < at &&
        at < reinterpret_cast<uintptr_t>(unwindPCForC2RStubEnd);
}

bool MachineFrame::IsRuntimeFrame() const
{
    return StackManager::IsRuntimeFrame(pc);
}

bool MachineFrame::IsInterpreterFrame() const
{
    return StackManager::IsInterpreterCodeAddr(pc);
}

bool MachineFrame::IsC2IStubFrame() const
{
    return IsC2IStubAddr(pc);
}

bool MachineFrame::IsI2IFrame() const
{
    return IsI2IAdapterStartAddr(pc);
}

bool MachineFrame::IsI2NFrame() const
{
    return IsI2NStubAddr(pc);
}

bool MachineFrame::IsAnchorFrame(const uint32_t* anchor) const
{
    return fa == anchor || pc == nullptr;
}

bool MachineFrame::UnwindToCallerMachineFrame(MachineFrame& caller) const
{
    void* const* record = static_cast<void* const*>(fa);
    caller.fa = record[0];
    caller.pc = static_cast<const uint32_t*>(record[1]);
    return true;
}

} // namespace VorneRuntime
