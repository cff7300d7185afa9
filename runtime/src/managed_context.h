// The transition hooks the runtime's stubs call (C linkage): the top managed context parked in
// an N2C stub frame, the C2N anchor, the safe-region change around a native call, and the
// preparation of a mutator before it first runs managed code. tld is the calling thread's
// thread-local data, whose second word is its mutator. Contract: docs/runtime-stubs.md.
#pragma once

#include <cstdint>

namespace VorneRuntime {
class Mutator;
struct ThreadLocalData;
} // namespace VorneRuntime

extern "C" {

// Parks the mutator's top managed context (pc, fa, status) in the N2C stub frame at stubFp and
// marks the thread as running managed code; the restore copies the three values back.
void VRT_SaveTopManagedContextToN2CStub(void* stubFp);
void VRT_RestoreTopManagedContextFromN2CStub(void* stubFp);

// The thread goes native at the anchor frame {anchorFa, anchorPc}.
void VRT_SaveC2NContext(const uint32_t* anchorPc, void* anchorFa, VorneRuntime::ThreadLocalData* tld);
// Back in managed code (nothing without thread-local data or mutator).
void VRT_DeleteC2NContext(VorneRuntime::ThreadLocalData* tld);
void VRT_UpdateUwContext(const uint32_t* pc, void* fa, uint32_t status, VorneRuntime::ThreadLocalData* tld);

// Records the anchor and enters the safe region; true when the thread was running managed code
// (then the leave has to come back).
bool VRT_C2N_Enter(const uint32_t* anchorPc, void* anchorFa, VorneRuntime::ThreadLocalData* tld);
// Leaves the safe region when entered, answers a pending suspension, returns the context to
// managed and throws a pending exception (as a C++ exception of the object). The thread-local
// data, or null when the thread has none.
VorneRuntime::ThreadLocalData* VRT_C2N_Leave(bool entered);
// What the C2N stub does when a C++ exception leaves its callee: the leave without throwing
// the pending exception (the exception in flight goes on).
void RuntimeStubs_C2NUnwindLeave(bool entered);

// Prepares mutator to run managed code on the calling thread. Its stack base is the caller's
// frame address followed up `frames` links of the frame-pointer chain.
void VRT_PreRunManagedCode(VorneRuntime::Mutator* mutator, int frames, VorneRuntime::ThreadLocalData* tld);

} // extern "C"
