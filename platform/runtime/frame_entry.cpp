// The frame-entry slow paths: stack limit, stack overflow, safepoint.
#include "platform/runtime/frame_entry.h"

#include "platform/runtime/implicit_exceptions.h"
#include "platform/runtime/mutator.h"
#include "platform/runtime/thread_local_data.h"
#include "runtime/src/entry_points.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

using namespace VorneRuntime;

// Handles the slow paths behind managed frame entry and publishes the size of the register save
// area. On x86-64 a constructor fills these two globals at load time; both stay 0 when XSAVE is
// not enabled. The stack check and the safepoint work on the calling thread's thread-local data,
// and both overflow entries end in RaiseImplicitException, which does not return.
uint32_t RuntimeStubs_XsaveSize = 0;
uint64_t RuntimeStubs_XsaveMask = 0;

namespace {

constexpr const char* kStackOverflowUnraised = "Stack overflow: the stack limit is reached and no raiser is registered";

#if defined(__x86_64__)
// The components a safepoint keeps: x87, SSE, AVX, AVX-512 (opmask, ZMM_Hi256, Hi16_ZMM).
constexpr uint64_t kKeptComponents = 0xE7;

__attribute__((constructor)) void MeasureXsaveArea()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // xgetbv is an invalid instruction unless the system has set OSXSAVE, so this test must come
    // first.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) {
        return;
    }
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const uint64_t mask = ((uint64_t{high} << 32) | low) & kKeptComponents;
    uint32_t size = 512 + 64; // the legacy area and the XSAVE header
    for (unsigned component = 2; component < 64; ++component) {
        if ((mask >> component) & 1) {
            __cpuid_count(0xD, component, eax, ebx, ecx, edx);
            // Components sit at fixed offsets that may leave gaps, so the furthest end counts, not
            // the sum: AVX at offset 576 with 256 bytes gives 832.
            size = ebx + eax > size ? ebx + eax : size; // offset + size of the component
        }
    }
    RuntimeStubs_XsaveMask = mask;
    RuntimeStubs_XsaveSize = size;
}
#endif

} // namespace

void RuntimeStubs_StackGrow(uintptr_t callerSp, uint64_t frameSize)
{
    const uintptr_t limit = ThreadLocal::GetThreadLocalData()->stackLimit;
    // Comparing the distance avoids the wrap that callerSp - frameSize could suffer with a huge
    // frame. With 0x4000 bytes left, a frame of exactly 0x4000 already raises.
    if (limit == 0 || (callerSp > limit && callerSp - limit > frameSize)) {
        return;
    }
    RaiseImplicitException(IMPLICIT_STACK_OVERFLOW, nullptr, kStackOverflowUnraised);
}

void RuntimeStubs_HandleSafepoint()
{
    ThreadLocalData* data = ThreadLocal::GetThreadLocalData();
    // Cleared before the flags are read, so a request made after this store stays set for a later
    // safepoint.
    data->safepointRequest.store(0);
    Mutator* mutator = data->mutator;
    if (mutator != nullptr && mutator->suspensionFlags.load() != 0) {
        mutator->HandleSuspensionRequest();
    }
}

void QV_VCC_ThrowStackOverflowError(uint64_t)
{
    RaiseImplicitException(IMPLICIT_STACK_OVERFLOW, nullptr, kStackOverflowUnraised);
}
