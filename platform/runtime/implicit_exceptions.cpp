// The registered raiser of implicit exceptions and the call into it.
#include "platform/runtime/implicit_exceptions.h"

#include <atomic>

#include "platform/runtime/vcc_entry_points.h"
#include "platform/runtime/vcc_fatal.h"
#include "runtime/src/runtime_stubs.h"

namespace VorneRuntime {

namespace {

// Keeps the process's one raiser and routes runtime-made exceptions into it. The release store at
// registration pairs with the acquire load at the raise, so what the registering thread wrote
// beforehand is visible to the raising thread.
std::atomic<ImplicitExceptionRaiser> g_raiser{nullptr};

} // namespace

void RaiseImplicitException(int64_t kind, void* word, const char* unraised)
{
    if (ImplicitExceptionRaiser raiser = g_raiser.load(std::memory_order_acquire)) {
#if defined(__x86_64__)
        ResolveCycleRefStub(reinterpret_cast<const void*>(raiser), static_cast<uint64_t>(kind),
                            reinterpret_cast<uint64_t>(word));
#else
        raiser(kind, word);
#endif
    }
    // Reached without a raiser or when it returned; a noreturn function must end the process here.
    StandIn::Fatal(unraised);
}

} // namespace VorneRuntime

void QV_VCC_RegisterImplicitExceptionRaisers(ImplicitExceptionRaiser raiser)
{
    VorneRuntime::g_raiser.store(raiser, std::memory_order_release);
}
