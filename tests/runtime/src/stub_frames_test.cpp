// Walking real stacks across the stubs (x86-64): native -> N2C -> managed -> C2N -> native ->
// N2C -> managed, the predicates on frames that really return to the labels, and the position
// a signal context reports.
#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "platform/runtime/stub_labels.h"
#include "platform/runtime/thread_local_data.h"
#include "runtime/src/entry_points.h"
#include "runtime/src/runtime_stubs.h"
#include "runtime/src/ucontext_access.h"
#include "runtime/src/unwind_context.h"
#include "tests/runtime/src/stub_harness.h"

namespace {

using namespace VorneRuntime;

struct Walk {
    std::vector<MachineFrame> managed; // the frames met, innermost first
    int stubFramesCrossed = 0;
    MachineFrame end; // where the walk left managed code
};

// Walks from the innermost managed frame up: through N2C stub frames by their saved contexts,
// through the others by their records, until the frame after the outermost stub.
void WalkFrom(const HarnessStep& innermost, Walk* walk)
{
    MachineFrame frame(innermost.fa, innermost.pc);
    while (walk->stubFramesCrossed < 2) {
        walk->managed.push_back(frame);
        MachineFrame caller;
        frame.UnwindToCallerMachineFrame(caller);
        if (caller.IsN2CStubFrame()) {
            UnwindContext context;
            context.frame = caller;
            context.frameType = UNWIND_FRAME_N2C_STUB;
            UnwindContext outer;
            context.UnwindToCallerContext(outer);
            caller = outer.frame;
            ++walk->stubFramesCrossed;
        }
        frame = caller;
    }
    walk->end = frame;
}

struct Chain {
    HarnessStep steps[4];
    Walk walk;
};

void Walker(void* argument)
{
    auto* chain = static_cast<Chain*>(argument);
    WalkFrom(chain->steps[3], &chain->walk);
}

// Native code between the two managed parts.
uint64_t NativeMiddle(void* argument)
{
    ResolveCycleRefStub(reinterpret_cast<const void*>(&QvHarness_Managed), reinterpret_cast<uint64_t>(argument), 0);
    return 0;
}

TEST(StubFrames, TheWalkGivesTheManagedFramesInOrderAcrossBothStubs)
{
    Chain chain{};
    const auto* managed = reinterpret_cast<const void*>(&QvHarness_Managed);
    chain.steps[0] = {0, managed, nullptr, nullptr, nullptr};
    chain.steps[1] = {1, reinterpret_cast<const void*>(&NativeMiddle), &chain.steps[2], nullptr, nullptr};
    chain.steps[2] = {0, managed, nullptr, nullptr, nullptr};
    chain.steps[3] = {2, reinterpret_cast<const void*>(&Walker), &chain, nullptr, nullptr};
    ResolveCycleRefStub(managed, reinterpret_cast<uint64_t>(&chain.steps[0]), 0);

    ASSERT_EQ(chain.walk.managed.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const HarnessStep& step = chain.steps[3 - i];
        SCOPED_TRACE(3 - i);
        EXPECT_EQ(chain.walk.managed[i].fa, step.fa);
        EXPECT_EQ(chain.walk.managed[i].pc, step.pc);
    }
    // The outer stub was entered from native code (saved status 1): the walk goes on with the
    // stub's own caller, ResolveCycleRefStub.
    const auto pc = reinterpret_cast<uintptr_t>(chain.walk.end.pc);
    const auto resolve = reinterpret_cast<uintptr_t>(&ResolveCycleRefStub);
    EXPECT_GT(pc, resolve);
    EXPECT_LT(pc, resolve + 32);
}

// The caller's frame of the function this is expanded in: one record up from its own frame.
#define RECORD_CALLER_FRAME(out) \
    MachineFrame(__builtin_frame_address(0), nullptr).UnwindToCallerMachineFrame(*static_cast<MachineFrame*>(out))

void RecordCallerFrame(void* out)
{
    RECORD_CALLER_FRAME(out);
}

uint64_t RecordCallerFrameFromManaged(uint64_t out, uint64_t)
{
    RECORD_CALLER_FRAME(reinterpret_cast<void*>(out));
    return 0;
}

uint64_t RecordCallerFrameFromNative(void* out)
{
    RECORD_CALLER_FRAME(out);
    return 0;
}

uint64_t CallNativeThroughC2N(uint64_t out, uint64_t)
{
    QvHarness_CallC2N(reinterpret_cast<const void*>(&RecordCallerFrameFromNative), reinterpret_cast<void*>(out),
                      VRT_GetThreadLocalData());
    return 0;
}

TEST(StubFrames, FramesThatReturnToTheLabelsAnswerTheirPredicates)
{
    enum { N2C, EXCLUSIVE, FULL, C2N, C2R };
    MachineFrame frames[5];
    ResolveCycleRefStub(reinterpret_cast<const void*>(&RecordCallerFrameFromManaged),
                        reinterpret_cast<uint64_t>(&frames[N2C]), 0);
    ExclusiveStubCarrier(RecordCallerFrame, &frames[EXCLUSIVE]);
    ExclusiveStubFullCarrier(RecordCallerFrame, &frames[FULL]);
    ResolveCycleRefStub(reinterpret_cast<const void*>(&CallNativeThroughC2N), reinterpret_cast<uint64_t>(&frames[C2N]),
                        0);
    C2RStubCarrier(RecordCallerFrame, &frames[C2R]);

    EXPECT_EQ(frames[N2C].pc, unwindPCForN2CStub);
    EXPECT_TRUE(frames[N2C].IsN2CStubFrame());
    EXPECT_TRUE(frames[EXCLUSIVE].IsExclusiveStubFrame());
    EXPECT_TRUE(frames[FULL].IsN2CStubFrame()) << "the full exclusive stub's frames are N2C stub frames";
    EXPECT_FALSE(frames[FULL].IsExclusiveStubFrame());
    EXPECT_EQ(frames[C2N].pc, unwindPCForC2NStub);
    EXPECT_TRUE(frames[C2N].IsC2NStubFrame());
    EXPECT_TRUE(frames[C2R].IsC2RStubFrame());
    EXPECT_FALSE(frames[C2R].IsN2CStubFrame());
    for (const MachineFrame& frame : frames) {
        EXPECT_TRUE(frame.IsRuntimeFrame()) << "the stubs are the runtime's code";
        EXPECT_FALSE(frame.IsInterpreterFrame());
    }
}

struct FaultSeen {
    const uint32_t* pc = nullptr;
    void* fa = nullptr;
};
FaultSeen g_fault;

void OnIllegalInstruction(int, siginfo_t*, void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
    g_fault = {GetPCFromUContext(*uc), GetFAFromUContext(*uc)};
    uc->uc_mcontext.gregs[REG_RIP] += 2; // over the ud2
}

TEST(StubFrames, ASignalContextGivesTheInterruptedPcAndFramePointer)
{
    struct sigaction action = {};
    action.sa_sigaction = OnIllegalInstruction;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    ASSERT_EQ(sigaction(SIGILL, &action, &previous), 0);
    QvHarness_Fault();
    sigaction(SIGILL, &previous, nullptr);
    EXPECT_EQ(g_fault.pc, QvHarness_faultPc);
    EXPECT_EQ(g_fault.fa, QvHarness_faultFa);
    EXPECT_NE(g_fault.fa, nullptr);
}

} // namespace
