// A frame of a thread's stack as the runtime walks it: its frame address (the frame pointer the
// frame runs with, where the caller's frame pointer and the return address into the caller are
// saved) and the pc at which it runs (for a caller, the return address into it). A frame record
// is these two words {saved frame pointer, return address} on x86-64 and AArch64 alike.
#pragma once

#include <cstdint>

namespace VorneRuntime {

class MachineFrame {
public:
    MachineFrame() = default;
    MachineFrame(void* frameAddress, const uint32_t* framePc) : fa(frameAddress), pc(framePc) {}
    MachineFrame(const MachineFrame&) = default;
    MachineFrame& operator=(const MachineFrame&) = default;
    virtual ~MachineFrame();

    // Frames of the runtime's stubs, by their return-address labels.
    bool IsN2CStubFrame() const;
    bool IsExclusiveStubFrame() const;
    bool IsC2NStubFrame() const;
    bool IsStackGrowStubFrame() const;
    bool IsSafepointHandlerStubFrame() const;
    // Strictly between the C2R stub's two labels.
    bool IsC2RStubFrame() const;
    // The pc lies in the runtime library's code.
    bool IsRuntimeFrame() const;
    // Interpreter frames: this runtime has no interpreter, so these are always false.
    bool IsInterpreterFrame() const;
    bool IsC2IStubFrame() const;
    bool IsI2IFrame() const;
    bool IsI2NFrame() const;
    // The frame whose frame address is anchor, or one without a pc (the end of a walk).
    bool IsAnchorFrame(const uint32_t* anchor) const;

    // The caller's frame, read from this frame's record; always true.
    bool UnwindToCallerMachineFrame(MachineFrame& caller) const;

    void* fa = nullptr;
    const uint32_t* pc = nullptr;
};

} // namespace VorneRuntime
