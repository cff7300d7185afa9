// The runtime's hand-written stubs between native and managed code (runtime_stubs.S, x86-64
// System V) and the return-address labels by which the frame walker knows the stubs' frames.
// The exported ones (QV_VCC_N2CStub, QV_VCC_C2NStub and the frame-entry stubs) are declared with
// the other entry points (runtime/src/entry_points.h). Contract: docs/runtime-stubs.md.
#pragma once

#include <cstdint>

namespace VorneRuntime {

// The frame QV_VCC_N2CStub builds, relative to its frame pointer: the saved top managed context
// below it, the two words its caller pushed and the caller's stack arguments above the return
// address.
inline constexpr intptr_t N2C_SAVED_PC = -0x18;
inline constexpr intptr_t N2C_SAVED_FA = -0x10;
inline constexpr intptr_t N2C_SAVED_STATUS = -0x08;
inline constexpr intptr_t N2C_STACK_ARG_BYTES = 0x10;
inline constexpr intptr_t N2C_TARGET = 0x18;
inline constexpr intptr_t N2C_STACK_ARGS = 0x20;

// The block ApplyQuorvelMethodStub loads the registers from: the six integer argument registers,
// the low 64 bits of the eight vector argument registers; the stack-argument words follow it.
struct ApplyArguments {
    uint64_t integer[6];
    uint64_t vector[8];
};
static_assert(sizeof(ApplyArguments) == 112);

} // namespace VorneRuntime

extern "C" {

#if defined(__x86_64__)
// function (a, b, c) with r15 = thread; r15 is restored. Returns the function's result.
uint64_t ExecuteQuorvelStub(uint64_t a, uint64_t b, uint64_t c, const void* function, void* thread);
// A package initialiser through QV_VCC_N2CStub, without stack arguments.
void InitQVLibraryStub(void (*initialiser)());
// function (a, b) through QV_VCC_N2CStub, without stack arguments; its result.
uint64_t ResolveCycleRefStub(const void* function, uint64_t a, uint64_t b);
// function with the block's registers and stack words (stackArgBytes of them) and r15 = thread,
// without a transition. Returns rax (rdx, xmm0 and xmm1 come back unchanged too); the Float32
// and Float64 names are the same entry.
uint64_t ApplyQuorvelMethodStub(const VorneRuntime::ApplyArguments* arguments, uint64_t stackArgBytes,
                                const void* function, void* thread);
float ApplyQuorvelMethodStubFloat32(const VorneRuntime::ApplyArguments* arguments, uint64_t stackArgBytes,
                                    const void* function, void* thread);
double ApplyQuorvelMethodStubFloat64(const VorneRuntime::ApplyArguments* arguments, uint64_t stackArgBytes,
                                     const void* function, void* thread);
#endif

// Return addresses of the stubs' calls (x86-64); on other targets distinct words that no frame
// returns to. The labels of the runtime's other stubs: platform/runtime/stub_labels.h.
extern const uint32_t unwindPCForN2CStub[];
extern const uint32_t unwindPCForC2NStub[];
extern const uint32_t unwindPCForStackGrowStub[];
extern const uint32_t unwindPCForSafepointHandlerStub[];

} // extern "C"
