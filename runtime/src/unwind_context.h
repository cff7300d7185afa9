// A position in a stack that mixes managed, stub and native frames: a frame, its type and the
// status of the code it belongs to. Each mutator owns one; its frame and status are the thread's
// top managed context (the last managed frame before the thread went native).
#pragma once

#include <cstdint>

#include "runtime/src/machine_frame.h"

namespace VorneRuntime {

// Values of UnwindContext::status. A saved context may also hold 0 (a mutator that has never run
// managed code) or 3 (a thread the scheduler holds in native code; with the thread-local
// suspension marker -1 it has a suspension to answer).
enum : uint32_t {
    UNWIND_STATUS_MANAGED = 1,
    UNWIND_STATUS_NATIVE = 2,
};

// Value of UnwindContext::frameType for a frame of QV_VCC_N2CStub.
inline constexpr uint32_t UNWIND_FRAME_N2C_STUB = 2;

class UnwindContext {
public:
    // The caller's context: through the N2C stub's saved context for an N2C stub frame, else
    // the caller's machine frame (status unchanged). Always true.
    bool UnwindToCallerContext(UnwindContext& caller) const;
    // On a context whose frame is an N2C stub frame (fa the stub's frame pointer): a saved
    // status of 0, 2 or 3 continues with the saved top managed context (skipping the native
    // frames in between), 1 with the stub's own caller, any other value leaves caller's frame;
    // the caller's status becomes managed. Always true.
    bool UnwindToCallerContextFromN2CStub(UnwindContext& caller) const;
    // No managed frame recorded: the thread runs managed code.
    void GoIntoManagedCode();
    // The thread leaves managed code at the frame {fa, pc}.
    void GoIntoNativeCode(const uint32_t* framePc, void* frameAddress);

    MachineFrame frame;
    uint32_t frameType = 0;
    uint32_t status = 0;
};

} // namespace VorneRuntime
