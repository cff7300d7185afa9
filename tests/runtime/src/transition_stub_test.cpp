// The transition stubs on real stacks (x86-64): arguments and results through QV_VCC_N2CStub and
// QV_VCC_C2NStub, the runtime's smaller stubs, foreign threads adopted for a call, the safe
// region around a native call, and exceptions crossing the stubs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/runtime/logger.h"
#include "platform/runtime/mutator_manager.h"
#include "platform/scheduler/scheduler.h"
#include "runtime/src/entry_points.h"
#include "runtime/src/runtime_stubs.h"
#include "tests/platform/runtime/scoped_mutator.h"
#include "tests/runtime/src/stub_harness.h"
#include "tests/runtime/src/test_throwable.h"
#include "tests/support/spin_until.h"

namespace {

using namespace VorneRuntime;
using VorneRuntime::Testing::ScopedMutator;

// Drives the stubs through a harness whose recording target stores the registers and stack it was
// entered with and hands back preset results, so one call shows both directions. The harness
// globals QvHarness_results and QvHarness_seen are shared by the tests: results must be set before
// a call and seen read before the next one. Later tests nest real calls instead, native to managed
// to native and back, and copy the mutator's state at each level into structs on the test's stack
// for checking once the calls have ended. The values below stand for rbx, then r12 to r15.
constexpr uint64_t kCalleeSaved[5] = {0xB0B0B0B0B0B0B001, 0xC1C1C1C1C1C1C112, 0xD3D3D3D3D3D3D313, 0xE4E4E4E4E4E4E414,
                                      0xF5F5F5F5F5F5F515};

// Gives each argument slot its own number, so a swapped or shifted register shows up as a wrong
// value: integer argument 2 is 0x1002, xmm3 holds 0x2006 and 0x2007, stack word 4 is 0x3004. It
// also overwrites the global results, so call it before the stub runs and don't prepare two calls
// at once.
HarnessCall MakeCall(const void* stub, uint64_t stackWords)
{
    HarnessCall call{};
    for (uint64_t i = 0; i < 6; ++i) {
        call.integer[i] = 0x1000 + i;
    }
    for (uint64_t i = 0; i < 8; ++i) {
        call.vector[i][0] = 0x2000 + 2 * i;
        call.vector[i][1] = 0x2001 + 2 * i;
    }
    call.rax = 8;
    call.stackWordCount = stackWords;
    for (uint64_t i = 0; i < stackWords; ++i) {
        call.stackWords[i] = 0x3000 + i;
    }
    // The stub is what gets called; the target is the function the stub must reach, which records
    // what it sees.
    call.target = reinterpret_cast<const void*>(&QvHarness_RecordTarget);
    call.stub = stub;
    std::memcpy(call.calleeSaved, kCalleeSaved, sizeof(kCalleeSaved));
    QvHarness_results = {0x4001, 0x4002, {0x4003, 0x4004}, {0x4005, 0x4006}};
    return call;
}

// What every call through a two-word stub must show.
void ExpectPassedThrough(const HarnessCall& call, uint64_t expectedR15)
{
    const HarnessSeen& seen = QvHarness_seen;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen.integer[i], call.integer[i]) << "integer argument " << i;
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seen.vector[i][0], call.vector[i][0]) << "xmm" << i;
        EXPECT_EQ(seen.vector[i][1], call.vector[i][1]) << "xmm" << i;
    }
    EXPECT_EQ(seen.rax, call.rax);
    for (uint64_t i = 0; i < call.stackWordCount; ++i) {
        EXPECT_EQ(seen.stackWords[i], call.stackWords[i]) << "stack word " << i;
    }
    // The recorded rsp is the one at the target's entry, where the return address has just been
    // pushed. An rsp ending in 8 therefore means the caller was aligned to 16 when it made the
    // call.
    EXPECT_EQ((seen.rsp + 8) % 16, 0u) << "the stack is 16-byte aligned at the call";
    // The expected value is passed in because r15 inside the target may differ from the r15 of the
    // caller, which the loop below checks separately as calleeSavedAfter[4].
    EXPECT_EQ(seen.r15, expectedR15);
    EXPECT_EQ(call.resultRax, QvHarness_results.rax);
    EXPECT_EQ(call.resultRdx, QvHarness_results.rdx);
    EXPECT_EQ(call.resultXmm0[0], QvHarness_results.xmm0[0]);
    EXPECT_EQ(call.resultXmm0[1], QvHarness_results.xmm0[1]);
    EXPECT_EQ(call.resultXmm1[0], QvHarness_results.xmm1[0]);
    EXPECT_EQ(call.resultXmm1[1], QvHarness_results.xmm1[1]);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(call.calleeSavedAfter[i], call.calleeSaved[i]) << "callee-saved register " << i;
    }
    EXPECT_EQ(call.rbpAfter, call.rbpBefore);
    EXPECT_EQ(call.rspAfter, call.rspBefore) << "exactly the two pushed words are removed";
}

// The calling thread's data pointer as a register-sized word, for comparison with r15. It has to
// be evaluated on the thread that makes the call.
uint64_t Tld()
{
    return reinterpret_cast<uint64_t>(VRT_GetThreadLocalData());
}

TEST(TransitionStubs, ArgumentsAndResultsPassThroughUnchanged)
{
    // Zero to five stack words cover odd and even counts. Three words take 24 bytes and four take
    // 32, so a stub that copies them without adjusting for parity would break the alignment check
    // on one of the two.
    for (uint64_t words = 0; words <= 5; ++words) {
        SCOPED_TRACE(words);
        {
            SCOPED_TRACE("N2C from a thread without a mutator");
            HarnessCall call = MakeCall(reinterpret_cast<const void*>(&QV_VCC_N2CStub), words);
            QvHarness_CallThroughStub(&call);
            ExpectPassedThrough(call, Tld()); // the target runs with r15 = the thread's data
            // The mutator that the stub gave this thread must be gone again, otherwise the next
            // round would no longer start from a thread without one.
            EXPECT_EQ(VRT_GetThreadLocalData()->mutator, nullptr);
        }
        {
            SCOPED_TRACE("C2N from managed code");
            // The C2N stub is entered from managed code, so the thread needs a mutator in the
            // managed state first. The scope ends with the block, which leaves the next N2C round
            // a bare thread.
            ScopedMutator mutator(MUTATOR_RUNNING_MANAGED);
            HarnessCall call = MakeCall(reinterpret_cast<const void*>(&QV_VCC_C2NStub), words);
            // Replaces the r15 canary, since the stub is called here with the thread's data
            // already in that register. The check after the call then expects this same value to
            // be kept.
            call.calleeSaved[4] = Tld(); // managed code's r15
            QvHarness_CallThroughStub(&call);
            ExpectPassedThrough(call, Tld());
            EXPECT_EQ(mutator->state.load(), MUTATOR_RUNNING_MANAGED);
        }
    }
}

TEST(TransitionStubs, ApplyLoadsTheBlockAndTheThreadRegister)
{
    // The stub gets one pointer and a byte count, so the stack words must directly follow the
    // register block in memory.
    struct Block {
        ApplyArguments registers;
        uint64_t stack[5];
    };
    for (uint64_t words = 0; words <= 5; ++words) {
        SCOPED_TRACE(words);
        Block block{};
        for (uint64_t i = 0; i < 6; ++i) {
            block.registers.integer[i] = 0x100 + i;
        }
        for (uint64_t i = 0; i < 8; ++i) {
            block.registers.vector[i] = 0x200 + i;
        }
        for (uint64_t i = 0; i < words; ++i) {
            block.stack[i] = 0x300 + i;
        }
        QvHarness_results = {0x401, 0x402, {0x403, 0x404}, {0x405, 0x406}};
        // Its address serves purely as a recognisable value for r15; the recording target doesn't
        // read through it.
        int threadBlock = 0;
        // The stack size is passed in bytes, so three words are given as 24.
        EXPECT_EQ(ApplyQuorvelMethodStub(&block.registers, words * 8,
                                         reinterpret_cast<const void*>(&QvHarness_RecordTarget), &threadBlock),
                  0x401u);
        const HarnessSeen& seen = QvHarness_seen;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(seen.integer[i], block.registers.integer[i]);
        }
        for (int i = 0; i < 8; ++i) {
            // The block has one 64-bit word per vector register, so the upper halves have no
            // expected value.
            EXPECT_EQ(seen.vector[i][0], block.registers.vector[i]);
        }
        for (uint64_t i = 0; i < words; ++i) {
            EXPECT_EQ(seen.stackWords[i], block.stack[i]);
        }
        EXPECT_EQ((seen.rsp + 8) % 16, 0u);
        EXPECT_EQ(seen.r15, reinterpret_cast<uint64_t>(&threadBlock));
    }
    // The other results come back as the target left them, whichever name is called.
    int threadBlock = 0;
    // No stack words follow this block, which is why the calls below pass a size of 0. The results
    // are still those set in the last round of the loop.
    ApplyArguments none{};
    uint64_t bits;
    const double asFloat64 = ApplyQuorvelMethodStubFloat64(
        &none, 0, reinterpret_cast<const void*>(&QvHarness_RecordTarget), &threadBlock);
    // Compares the bit pattern, because 0x403 read as a double is a tiny denormal that is awkward
    // to compare as a number.
    std::memcpy(&bits, &asFloat64, sizeof(bits));
    EXPECT_EQ(bits, 0x403u);
    struct Pair {
        uint64_t rax;
        uint64_t rdx;
    };
    using PairReturning = Pair (*)(const ApplyArguments*, uint64_t, const void*, void*);
    // Under the System V x86-64 calling convention a struct of two 64-bit integers returns in rax
    // and rdx. Calling the stub through this type makes the second result register readable from
    // C++.
    const Pair pair = reinterpret_cast<PairReturning>(reinterpret_cast<void*>(&ApplyQuorvelMethodStub))(
        &none, 0, reinterpret_cast<const void*>(&QvHarness_RecordTarget), &threadBlock);
    EXPECT_EQ(pair.rdx, 0x402u);
    struct Doubles {
        double xmm0;
        double xmm1;
    };
    using DoublesReturning = Doubles (*)(const ApplyArguments*, uint64_t, const void*, void*);
    // Two doubles in a struct return in the low halves of xmm0 and xmm1, so this exposes xmm1,
    // whose preset low half is 0x405.
    const Doubles doubles = reinterpret_cast<DoublesReturning>(reinterpret_cast<void*>(&ApplyQuorvelMethodStubFloat32))(
        &none, 0, reinterpret_cast<const void*>(&QvHarness_RecordTarget), &threadBlock);
    std::memcpy(&bits, &doubles.xmm1, sizeof(bits));
    EXPECT_EQ(bits, 0x405u);
}

// The callee-saved registers around one of the runtime's stubs.
RegisterFile CalleeSavedCanaries()
{
    RegisterFile in{};
    in.gpr[1] = kCalleeSaved[0]; // rbx
    for (int i = 12; i <= 15; ++i) {
        // Maps r12 to entry 1 and r15 to entry 4; entry 0 went to rbx above.
        in.gpr[i] = kCalleeSaved[i - 11];
    }
    in.rflags = 0x202;
    return in;
}

// Covers rbx and r12 to r15. For a stub that loads r15 with the thread, this is the check that the
// caller's r15 came back.
void ExpectCalleeSavedKept(const RegisterFile& in, const RegisterFile& out)
{
    EXPECT_EQ(out.gpr[1], in.gpr[1]);
    for (int i = 12; i <= 15; ++i) {
        EXPECT_EQ(out.gpr[i], in.gpr[i]) << "r" << i;
    }
}

TEST(TransitionStubs, ExecuteCallsWithTheThreadRegisterAndRestoresIt)
{
    RegisterFile in = CalleeSavedCanaries();
    int threadBlock = 0;
    in.gpr[5] = 11;                                                  // rdi: a
    in.gpr[4] = 22;                                                  // rsi: b
    in.gpr[3] = 33;                                                  // rdx: c
    in.gpr[2] = reinterpret_cast<uint64_t>(&QvHarness_RecordTarget); // rcx: function
    in.gpr[8] = reinterpret_cast<uint64_t>(&threadBlock);            // r8: thread
    QvHarness_results.rax = 0x77;
    RegisterFile out{};
    // The harness loads the registers from in, calls the stub and stores the registers it leaves
    // in out, so the arguments set above must follow the stub's C parameter order.
    QvHarness_CallWithRegisters(&in, &out, reinterpret_cast<const void*>(&ExecuteQuorvelStub), 0);
    EXPECT_EQ(QvHarness_seen.integer[0], 11u);
    EXPECT_EQ(QvHarness_seen.integer[1], 22u);
    EXPECT_EQ(QvHarness_seen.integer[2], 33u);
    EXPECT_EQ(QvHarness_seen.r15, reinterpret_cast<uint64_t>(&threadBlock));
    EXPECT_EQ(out.gpr[0], 0x77u);
    ExpectCalleeSavedKept(in, out);
}

TEST(TransitionStubs, ResolveAndInitCallThroughTheN2CStub)
{
    QvHarness_results.rax = 0x99;
    RegisterFile in = CalleeSavedCanaries();
    in.gpr[5] = reinterpret_cast<uint64_t>(&QvHarness_RecordTarget); // rdi: function
    in.gpr[4] = 5;                                                   // rsi: a
    in.gpr[3] = 6;                                                   // rdx: b
    RegisterFile out{};
    QvHarness_CallWithRegisters(&in, &out, reinterpret_cast<const void*>(&ResolveCycleRefStub), 0);
    // The function pointer is consumed by the stub and the other arguments move down one register:
    // 5 arrives in rsi and leaves in rdi, 6 arrives in rdx and leaves in rsi.
    EXPECT_EQ(QvHarness_seen.integer[0], 5u);
    EXPECT_EQ(QvHarness_seen.integer[1], 6u);
    EXPECT_EQ(QvHarness_seen.r15, Tld());
    EXPECT_EQ((QvHarness_seen.rsp + 8) % 16, 0u);
    EXPECT_EQ(out.gpr[0], 0x99u);
    ExpectCalleeSavedKept(in, out);

    // Both checks below would also hold for the record of the previous call, so it is cleared to
    // prove that the target ran again.
    QvHarness_seen = {};
    InitQVLibraryStub(reinterpret_cast<void (*)()>(&QvHarness_RecordTarget));
    EXPECT_EQ(QvHarness_seen.r15, Tld());
    EXPECT_EQ((QvHarness_seen.rsp + 8) % 16, 0u);
}

// ---- Foreign threads

struct Observed {
    // Good for comparing addresses only. The mutator is released when the call ends, before the
    // test looks at this.
    Mutator* mutator = nullptr;
    uint32_t state = 0;
    bool userThread = false;
};

// Runs as the managed function below the stub. The stub passes plain words, so the pointer to the
// result arrives as an integer; the second word is unused.
uint64_t ObserveTarget(uint64_t observed, uint64_t)
{
    auto* out = reinterpret_cast<Observed*>(observed);
    out->mutator = Mutator::GetMutator();
    out->state = out->mutator != nullptr ? out->mutator->state.load() : 0;
    out->userThread = QV_QVThreadSelf() != nullptr;
    return 0;
}

// A new std::thread has no mutator yet, so the stub has to provide one. The join makes the
// thread's writes visible here and keeps the captured local alive until the thread is done with
// it.
Observed CallOnAPlainThread()
{
    Observed observed;
    std::thread([&] {
        ResolveCycleRefStub(reinterpret_cast<const void*>(&ObserveTarget), reinterpret_cast<uint64_t>(&observed), 0);
        EXPECT_EQ(Mutator::GetMutator(), nullptr) << "released after the call";
        EXPECT_EQ(QV_QVThreadSelf(), nullptr);
    }).join();
    return observed;
}

TEST(TransitionStubs, APlainThreadIsAdoptedForTheCall)
{
    // Must exist before the first call, since the test expects the create and destroy of both
    // calls in it.
    MutatorCallLog calls;
    const Observed alone = CallOnAPlainThread();
    EXPECT_NE(alone.mutator, nullptr);
    EXPECT_EQ(alone.state, MUTATOR_RUNNING_MANAGED);
    EXPECT_FALSE(alone.userThread) << "no schedule, so no user thread";

    QV_ScheduleAttr attr{};
    attr.processorNum = 1;
    QV_Schedule* schedule = QV_ScheduleNew(0, &attr);
    ASSERT_NE(schedule, nullptr);
    const Observed adopted = CallOnAPlainThread();
    EXPECT_TRUE(adopted.userThread) << "a user thread of the default schedule for the call";
    EXPECT_EQ(adopted.state, MUTATOR_RUNNING_MANAGED);
    // Deletion is retried until it returns 0, because the user thread made for the call may still
    // be ending after the plain thread has been joined.
    QvTest::SpinUntil("the adopted thread to end", [&] { return QV_ScheduleDelete(schedule) == 0; });

    const std::vector<MutatorCall> log = calls.Lines();
    // Stops the test on a wrong count, as the lines below index up to entry 3. The first thread
    // was joined before the second started, so the two create and destroy pairs can't interleave.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, MutatorCallKind::Create);
    EXPECT_EQ(log[1].kind, MutatorCallKind::Destroy);
    EXPECT_EQ(log[1].mutator, alone.mutator);
    EXPECT_EQ(log[2].kind, MutatorCallKind::Create);
    EXPECT_EQ(log[3].kind, MutatorCallKind::Destroy);
}

// ---- The safe region around a native call, and what crosses it

struct NativeCall {
    uint32_t stateInside = 0;
    UnwindContext contextInside;
    // Stored as the mutator's pending exception before the callee returns; null leaves none
    // pending.
    Testing::TestThrowable* leavePending = nullptr;
    // Set: the callee publishes its mutator and waits until another thread has OR-ed a
    // suspension flag into it.
    bool awaitSuspensionRequest = false;
    // First half of a handshake: the callee publishes its mutator here, the other thread sets the
    // flag and then answers through requested.
    std::atomic<Mutator*> requestFor{nullptr};
    std::atomic<bool> requested{false};
};

// Records the state while the native call is in progress, then sets up what the stub must deal
// with on the way back: a pending exception, a suspension flag, or neither.
uint64_t NativeCallee(void* argument)
{
    auto* call = static_cast<NativeCall*>(argument);
    Mutator* mutator = Mutator::GetMutator();
    call->stateInside = mutator->state.load();
    call->contextInside = mutator->unwindContext;
    mutator->pendingException = call->leavePending;
    if (call->awaitSuspensionRequest) {
        call->requestFor.store(mutator);
        // Holds the native call open until the flag is set, so the request is certain to be there
        // when the stub leaves the safe region.
        QvTest::SpinUntil("the suspension request", [&] { return call->requested.load(); });
    }
    return 0x55;
}

struct ManagedRun {
    NativeCall native;
    uint64_t result = 0;
    Testing::TestThrowable* caught = nullptr;
    uint32_t stateAfter = 0;
    UnwindContext contextAfter;
    uint64_t suspensions = 0;
};

// Runs as managed code (through the N2C stub) and calls NativeCallee through the C2N stub.
uint64_t ManagedCaller(uint64_t runWord, uint64_t)
{
    auto* run = reinterpret_cast<ManagedRun*>(runWord);
    try {
        run->result = QvHarness_CallC2N(reinterpret_cast<const void*>(&NativeCallee), &run->native,
                                        VRT_GetThreadLocalData());
    } catch (Testing::TestThrowable* thrown) {
        run->caught = thrown;
    }
    Mutator* mutator = Mutator::GetMutator();
    run->stateAfter = mutator->state.load();
    run->contextAfter = mutator->unwindContext;
    run->suspensions = mutator->SuspensionsHandled();
    return 0;
}

void RunManaged(ManagedRun* run)
{
    ResolveCycleRefStub(reinterpret_cast<const void*>(&ManagedCaller), reinterpret_cast<uint64_t>(run), 0);
}

TEST(TransitionStubs, ANativeCallRunsInTheSafeRegion)
{
    ManagedRun run;
    RunManaged(&run);
    EXPECT_EQ(run.native.stateInside, MUTATOR_IN_SAFE_REGION);
    EXPECT_EQ(run.native.contextInside.status, uint32_t{UNWIND_STATUS_NATIVE});
    EXPECT_NE(run.native.contextInside.frame.pc, nullptr) << "the anchor: the return address into the caller";
    EXPECT_EQ(run.result, 0x55u);
    EXPECT_EQ(run.stateAfter, MUTATOR_RUNNING_MANAGED);
    EXPECT_EQ(run.contextAfter.status, uint32_t{UNWIND_STATUS_MANAGED});
    EXPECT_EQ(run.contextAfter.frame.pc, nullptr);
    EXPECT_EQ(run.suspensions, 0u);
}

TEST(TransitionStubs, APendingExceptionIsThrownIntoTheManagedCaller)
{
    // Lives on this stack frame and is thrown by address, so it must outlast the run. The test
    // then checks that the same object arrives, not a copy.
    Testing::TestThrowable thrown = Testing::NewTestThrowable(3);
    ManagedRun run;
    run.native.leavePending = &thrown;
    LogCapture log;
    RunManaged(&run);
    EXPECT_EQ(run.caught, &thrown);
    EXPECT_EQ(run.stateAfter, MUTATOR_RUNNING_MANAGED);
    EXPECT_EQ(run.contextAfter.status, uint32_t{UNWIND_STATUS_MANAGED});
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{
                  "Warning : An exception occurred in the Quorvel function, return value may be invalid!"});
}

TEST(TransitionStubs, ASuspensionRequestedDuringTheNativeCallIsAnsweredAtTheLeave)
{
    ManagedRun run;
    run.native.awaitSuspensionRequest = true;
    // The callee spins until requested is set and this thread spins until requestFor is set, so
    // neither can overtake the other.
    std::thread requester([&] {
        QvTest::SpinUntil("the native call", [&] { return run.native.requestFor.load() != nullptr; });
        // The flag is set before requested is stored. In the reverse order the native call could
        // end first and leave without seeing the request. The mutator also stays valid here
        // because its thread is still waiting in the callee.
        run.native.requestFor.load()->suspensionFlags.fetch_or(SUSPENSION_NATIVE_CHECK);
        run.native.requested.store(true);
    });
    RunManaged(&run);
    requester.join();
    EXPECT_EQ(run.native.stateInside, MUTATOR_IN_SAFE_REGION);
    EXPECT_EQ(run.suspensions, 1u);
    EXPECT_EQ(run.stateAfter, MUTATOR_RUNNING_MANAGED);
}

// ---- C++ exceptions crossing the stubs

uint64_t ThrowingTarget(uint64_t, uint64_t)
{
    throw std::runtime_error("from managed code");
}

struct Crossing {
    // Has no initial value, so the test must set it before the call.
    bool catchInNative;
    bool caughtInNative = false;
    uint32_t stateInNative = 0;
    UnwindContext contextInNative;
};

// Native code below the C2N call: calls managed code that throws.
uint64_t NativeCallingThrower(void* argument)
{
    auto* crossing = static_cast<Crossing*>(argument);
    if (!crossing->catchInNative) {
        ResolveCycleRefStub(reinterpret_cast<const void*>(&ThrowingTarget), 0, 0);
        return 0;
    }
    try {
        ResolveCycleRefStub(reinterpret_cast<const void*>(&ThrowingTarget), 0, 0);
    } catch (const std::runtime_error&) {
        crossing->caughtInNative = true;
        // Read inside the handler, when the inner N2C stub has been unwound but the C2N call is
        // still open.
        crossing->stateInNative = Mutator::GetMutator()->state.load();
        crossing->contextInNative = Mutator::GetMutator()->unwindContext;
    }
    return 0;
}

struct CrossingRun {
    Crossing crossing;
    bool caughtInManaged = false;
    uint32_t stateBefore = 0;
    UnwindContext contextBefore;
    uint32_t stateAfter = 0;
    UnwindContext contextAfter;
};

uint64_t ManagedAboveTheThrow(uint64_t runWord, uint64_t)
{
    auto* run = reinterpret_cast<CrossingRun*>(runWord);
    // The same pointer can be used after the exception, since this function's own N2C call is
    // still active and keeps the mutator.
    Mutator* mutator = Mutator::GetMutator();
    run->stateBefore = mutator->state.load();
    run->contextBefore = mutator->unwindContext;
    try {
        QvHarness_CallC2N(reinterpret_cast<const void*>(&NativeCallingThrower), &run->crossing,
                          VRT_GetThreadLocalData());
    } catch (const std::runtime_error&) {
        run->caughtInManaged = true;
    }
    run->stateAfter = mutator->state.load();
    run->contextAfter = mutator->unwindContext;
    return 0;
}

TEST(TransitionStubs, ACppExceptionLeavesEachStubInTheStateItsEpilogueLeaves)
{
    // The stack is test, N2C, managed, C2N, native, N2C, thrower. With true the exception crosses
    // the inner N2C stub and the C2N stub returns normally; with false it crosses both. The outer
    // N2C stub returns normally either way.
    for (bool catchInNative : {true, false}) {
        SCOPED_TRACE(catchInNative ? "caught in the native caller" : "caught in the managed caller");
        CrossingRun run;
        run.crossing.catchInNative = catchInNative;
        ResolveCycleRefStub(reinterpret_cast<const void*>(&ManagedAboveTheThrow), reinterpret_cast<uint64_t>(&run), 0);
        EXPECT_EQ(run.caughtInManaged, !catchInNative);
        EXPECT_EQ(run.crossing.caughtInNative, catchInNative);
        if (catchInNative) {
            // Past the N2C stub: back in the safe region, at the C2N anchor.
            EXPECT_EQ(run.crossing.stateInNative, MUTATOR_IN_SAFE_REGION);
            EXPECT_EQ(run.crossing.contextInNative.status, uint32_t{UNWIND_STATUS_NATIVE});
            EXPECT_NE(run.crossing.contextInNative.frame.fa, nullptr);
        }
        // Past the C2N stub: as before the call.
        EXPECT_EQ(run.stateAfter, run.stateBefore);
        // Equality with the earlier state would also hold if both were wrong, so the value itself
        // is checked too.
        EXPECT_EQ(run.stateAfter, MUTATOR_RUNNING_MANAGED);
        EXPECT_EQ(run.contextAfter.status, run.contextBefore.status);
        EXPECT_EQ(run.contextAfter.frame.fa, run.contextBefore.frame.fa);
        EXPECT_EQ(run.contextAfter.frame.pc, run.contextBefore.frame.pc);
    }
    EXPECT_EQ(VRT_GetThreadLocalData()->mutator, nullptr) << "the foreign thread was released on the way out";
}

} // namespace
