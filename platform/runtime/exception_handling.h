// The exception machinery's frame record, as the runtime core uses it to throw a mutator's
// pending exception: BuildEHFrameInfo takes the exception from its slot, ChangeEHStackInfoLR
// sends it on its way. In this stand-in the way is a C++ throw of the object (the package's
// throw thunk, QV_VCC_ThrowException), so the handler is found by the C++ unwinder.
#pragma once

#include "runtime/src/machine_frame.h"

namespace VorneRuntime::ExceptionHandling {

class FrameInfo {
public:
    FrameInfo(const MachineFrame& frame, void** exceptionSlot, void* argument)
        : frame(frame), exceptionSlot(exceptionSlot), argument(argument)
    {
    }

    // Takes the exception out of its slot (the slot is cleared).
    void BuildEHFrameInfo();
    // Throws the exception taken; nothing when there was none.
    void ChangeEHStackInfoLR();

    MachineFrame frame;
    void** exceptionSlot;
    void* argument;
    void* exception = nullptr;
};

} // namespace VorneRuntime::ExceptionHandling
