// Reading the interrupted pc and frame pointer from a signal context, per target.
#include "runtime/src/ucontext_access.h"

namespace VorneRuntime {

// Picks the interrupted thread's registers out of the signal context, choosing the field at
// compile time by target macro; each function has its own #if chain, so a new target needs a
// branch in both or the build stops at #error.
const uint32_t* GetPCFromUContext(const ucontext_t& context)
{
#if defined(__x86_64__)
    return reinterpret_cast<const uint32_t*>(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const uint32_t*>(context.uc_mcontext.pc);
#elif defined(__arm__)
    return reinterpret_cast<const uint32_t*>(context.uc_mcontext.arm_pc);
#else
#error "no signal-context layout for this target"
#endif
}

void* GetFAFromUContext(const ucontext_t& context)
{
#if defined(__x86_64__)
    return reinterpret_cast<void*>(context.uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    // x29 has no named field here; it is entry 29 of the general register array.
    return reinterpret_cast<void*>(context.uc_mcontext.regs[29]);
#elif defined(__arm__)
    return reinterpret_cast<void*>(context.uc_mcontext.arm_r7);
#else
#error "no signal-context layout for this target"
#endif
}

} // namespace VorneRuntime
