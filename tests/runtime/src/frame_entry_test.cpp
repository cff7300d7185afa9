// The frame-entry stubs (x86-64): the stack check keeps the argument registers and, at the
// stack limit, raises StackOverflowError through the registered raiser instead of running into
// the guard page; the safepoint keeps every register.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <vector>

#include "platform/runtime/frame_entry.h"
#include "platform/runtime/implicit_exceptions.h"
#include "platform/runtime/mutator.h"
#include "runtime/src/entry_points.h"
#include "runtime/src/runtime_stubs.h"
#include "tests/platform/runtime/scoped_mutator.h"
#include "tests/runtime/src/stub_harness.h"

namespace {

using namespace VorneRuntime;
using VorneRuntime::Testing::ScopedMutator;

// Drives the frame-entry stubs and checks what they leave behind. At the stack limit, the raiser
// set by the fixture throws a Raised record from inside the stub's call, so the exception itself
// carries the kind, the room left and the shape of the frame chain up to the test's catch. For
// register keeping, a RegisterFile of distinct patterns goes in through
// QvHarness_CallWithRegisters and a second one is compared with it afterwards. The safepoint test
// adds a suspension hook that records into g_safepointSeen, which is reset before the call.
struct Raised {
    int64_t kind;
    uintptr_t stackLeft; // bytes between the raiser's frame and the stack's low end
    bool stackGrowFrameBelow;
};

// Whether a frame of the frame-pointer chain from here up is the stack-grow stub's.
bool StackGrowFrameOnTheChain()
{
    // The walk starts at this function's own frame and tests callers only. Eight steps bound it,
    // and a null frame address ends it sooner.
    MachineFrame frame(__builtin_frame_address(0), nullptr);
    for (int i = 0; i < 8 && frame.fa != nullptr; ++i) {
        MachineFrame caller;
        frame.UnwindToCallerMachineFrame(caller);
        if (caller.IsStackGrowStubFrame()) {
            return true;
        }
        frame = caller;
    }
    return false;
}

void TestRaiser(int64_t kind, void*)
{
    int local = 0;
    const ThreadLocalData* data = VRT_GetThreadLocalData();
    // The stack grows downwards, so a local's address minus stackLow is the number of bytes still
    // free below this frame. The chain has to be walked here, before the throw unwinds the frames
    // it looks for.
    throw Raised{kind, reinterpret_cast<uintptr_t>(&local) - data->stackLow, StackGrowFrameOnTheChain()};
}

class FrameEntry : public ::testing::Test {
protected:
    void SetUp() override { QV_VCC_RegisterImplicitExceptionRaisers(TestRaiser); }
    void TearDown() override { QV_VCC_RegisterImplicitExceptionRaisers(nullptr); }
};

// Runs body on a thread with a small stack of its own.
template <typename Body>
void OnSmallStack(size_t bytes, Body body)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // Captures nothing, so it converts to the plain function pointer that pthread_create takes;
    // the body travels through the void argument instead.
    auto run = [](void* argument) -> void* {
        (*static_cast<Body*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
    // The thread uses body, a parameter of this call, by address, so the join has to come before
    // the return.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(FrameEntry, DeepRecursionEndsInStackOverflowErrorWhileTheReserveRemains)
{
    // 256 KiB is 2^18 bytes, so 2^40 levels could not fit even at one byte a level.
    OnSmallStack(256 * 1024, [] {
        try {
            // A managed function that recurses far deeper than the stack holds.
            ResolveCycleRefStub(reinterpret_cast<const void*>(&QvHarness_Recurse), uint64_t{1} << 40, 0);
            ADD_FAILURE() << "the recursion returned";
        } catch (const Raised& raised) {
            EXPECT_EQ(raised.kind, IMPLICIT_STACK_OVERFLOW);
            EXPECT_GT(raised.stackLeft, 0u);
            // Above zero, the raiser's frame still lies on the stack; below the reserve, the check
            // did not fire while ordinary room was left.
            EXPECT_LT(raised.stackLeft, kReservedStackBytes) << "raised within the reserve";
            EXPECT_TRUE(raised.stackGrowFrameBelow);
        }
        // Control left ResolveCycleRefStub by exception, not by return, so this covers the release
        // on the unwinding path.
        EXPECT_EQ(VRT_GetThreadLocalData()->mutator, nullptr) << "the foreign thread was released";
    });
}

TEST_F(FrameEntry, ShallowRecursionReturns)
{
    // Nothing here catches Raised: a raise within 100 levels would escape the thread's function
    // and end the process.
    OnSmallStack(256 * 1024, [] { ResolveCycleRefStub(reinterpret_cast<const void*>(&QvHarness_Recurse), 100, 0); });
}

TEST_F(FrameEntry, ThrowStackOverflowErrorRaisesKindOne)
{
    try {
        QV_VCC_ThrowStackOverflowError(64);
    } catch (const Raised& raised) {
        EXPECT_EQ(raised.kind, IMPLICIT_STACK_OVERFLOW);
    }
}

TEST(FrameEntryDeathTest, WithoutARaiserAStackOverflowIsFatal)
{
    // The death test stands outside the fixture, which would have registered TestRaiser, and sets
    // the null raiser itself.
    QV_VCC_RegisterImplicitExceptionRaisers(nullptr);
    EXPECT_DEATH(QV_VCC_ThrowStackOverflowError(64),
                 "Stack overflow: the stack limit is reached and no raiser is registered");
}

RegisterFile Canaries()
{
    RegisterFile in{};
    for (int i = 0; i < 16; ++i) {
        // Register i holds the byte i + 1 eight times, 0x01 repeated up to 0x10 repeated. A
        // swapped register or a lost upper half therefore shows as a mismatch.
        in.gpr[i] = 0x0101010101010101ull * static_cast<uint64_t>(i + 1);
    }
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Register and lane are both in the value: register 3, lane 2 gives
            // 0xA000000000000032.
            in.vector[i][j] = 0xA000000000000000ull | static_cast<uint64_t>(i * 16 + j);
        }
    }
    // The sum is 0xAC7. Under the arithmetic mask 0x8D5 it leaves 0x8C5: AF (0x10) stays clear, so
    // the comparison covers a clear flag as well as set ones.
    in.rflags = 0x202 | 0x1 | 0x4 | 0x40 | 0x80 | 0x800; // CF PF ZF SF OF set
    return in;
}

// The arithmetic flags and the direction flag.
constexpr uint64_t kKeptFlags = 0x8D5 | 0x400;
constexpr uint64_t kDirectionFlag = 0x400;

bool HasAvx()
{
    // AVX on the CPU is not enough: the stubs' save area must have a size and its mask must
    // contain bit 2, the upper YMM halves, before lanes 2 and 3 can be expected back.
    return __builtin_cpu_supports("avx") && RuntimeStubs_XsaveSize != 0 && (RuntimeStubs_XsaveMask & 4) != 0;
}

TEST(FrameEntryStackGrow, RoomOnTheStackReturnsWithTheArgumentRegistersKept)
{
    for (bool withLimit : {false, true}) {
        SCOPED_TRACE(withLimit ? "a thread with a stack limit" : "a thread without one");
        ScopedMutator mutator(MUTATOR_RUNNING_MANAGED);
        if (withLimit) {
            mutator->InitStackInfo(VRT_GetThreadLocalData());
            // Without this, a limit left at zero would make the second pass a repeat of the first.
            ASSERT_NE(VRT_GetThreadLocalData()->stackLimit, 0u);
        }
        RegisterFile in = Canaries();
        // Small enough to fit under either setting, so the stub has to return and not raise.
        in.gpr[0] = 256; // rax: the frame size
        RegisterFile out{};
        QvHarness_CallWithRegisters(&in, &out, reinterpret_cast<const void*>(&QV_VCC_StackGrowStub), 0);
        for (int reg : {0, 2, 3, 4, 5, 8, 9, 10}) { // rax, rcx, rdx, rsi, rdi, r8, r9, r10
            EXPECT_EQ(out.gpr[reg], in.gpr[reg]) << "register " << reg;
        }
        // xmm0 to xmm7 carry floating-point arguments in the System V convention; two 64-bit lanes
        // are a whole xmm register.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(out.vector[i][0], in.vector[i][0]) << "xmm" << i;
            EXPECT_EQ(out.vector[i][1], in.vector[i][1]) << "xmm" << i;
        }
        // The limit belongs to the thread, not to the ScopedMutator, so it is cleared by hand for
        // what runs next on this thread.
        VRT_GetThreadLocalData()->stackLimit = 0;
    }
}

struct SafepointSeen {
    int calls = 0;
    uint32_t flags = 0;
    bool safepointFrameBelow = false;
};
// Global because the hook is a plain function with no argument for test state.
SafepointSeen g_safepointSeen;

// Clobbers what a C function may: every vector register (and the flags through the compare).
void ClobberingSuspension(Mutator*, uint32_t flags)
{
    ++g_safepointSeen.calls;
    g_safepointSeen.flags = flags;
    MachineFrame frame(__builtin_frame_address(0), nullptr);
    for (int i = 0; i < 8 && frame.fa != nullptr; ++i) {
        MachineFrame caller;
        frame.UnwindToCallerMachineFrame(caller);
        g_safepointSeen.safepointFrameBelow |= caller.IsSafepointHandlerStubFrame();
        frame = caller;
    }
    if (HasAvx()) {
        // Comparing a register with itself sets all its bits, a value no canary has, so a register
        // the stub failed to restore cannot pass by chance.
        __asm__ volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0\n\t"
                         "vmovdqa %%ymm0, %%ymm1\n\t vmovdqa %%ymm0, %%ymm8\n\t vmovdqa %%ymm0, %%ymm15" ::
                             : "xmm0", "xmm1", "xmm8", "xmm15");
    } else {
        __asm__ volatile("pcmpeqd %%xmm0, %%xmm0\n\t movdqa %%xmm0, %%xmm8" ::: "xmm0", "xmm8");
    }
}

TEST(FrameEntrySafepoint, EveryRegisterIsKept)
{
    ScopedMutator mutator(MUTATOR_RUNNING_MANAGED);
    Mutator::SetSuspensionHookForTesting(ClobberingSuspension);
    g_safepointSeen = {};
    // This value must reach the hook as its flags argument and read as zero once the safepoint is
    // done.
    mutator->suspensionFlags.store(0x20);
    VRT_GetThreadLocalData()->safepointRequest.store(1);
    const int withYmm = HasAvx() ? 1 : 0;
    RegisterFile in = Canaries();
    in.rflags |= kDirectionFlag; // kept, and cleared for the C code the safepoint runs
    RegisterFile out{};
    QvHarness_CallWithRegisters(&in, &out, reinterpret_cast<const void*>(&QV_VCC_HandleSafepoint), withYmm);
    Mutator::SetSuspensionHookForTesting(nullptr);
    EXPECT_EQ(g_safepointSeen.calls, 1);
    EXPECT_EQ(g_safepointSeen.flags, 0x20u);
    EXPECT_TRUE(g_safepointSeen.safepointFrameBelow);
    EXPECT_EQ(VRT_GetThreadLocalData()->safepointRequest.load(), 0u);
    EXPECT_EQ(mutator->suspensionFlags.load(), 0u);
    for (int reg = 0; reg < 16; ++reg) {
        if (reg != 6 && reg != 7) { // rbp and rsp are the harness's
            EXPECT_EQ(out.gpr[reg], in.gpr[reg]) << "general register " << reg;
        }
    }
    EXPECT_EQ(out.rflags & kKeptFlags, in.rflags & kKeptFlags);
    // Without AVX only the two xmm lanes of a register are compared.
    const int lanes = withYmm ? 4 : 2;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < lanes; ++j) {
            EXPECT_EQ(out.vector[i][j], in.vector[i][j]) << "vector register " << i << " lane " << j;
        }
    }
}

TEST(FrameEntrySafepoint, WithoutARequestOrAMutatorItOnlyClearsTheRequest)
{
    // The case depends on this thread having no mutator, so one left attached by an earlier test
    // stops it here.
    ASSERT_EQ(VRT_GetThreadLocalData()->mutator, nullptr);
    VRT_GetThreadLocalData()->safepointRequest.store(1);
    QV_VCC_HandleSafepoint();
    EXPECT_EQ(VRT_GetThreadLocalData()->safepointRequest.load(), 0u);
}

} // namespace
