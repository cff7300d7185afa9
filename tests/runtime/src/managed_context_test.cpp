// The transition hooks on one thread: the top managed context parked in an N2C stub frame, the
// C2N anchor and safe-region changes, a pending exception thrown at the leave, and the
// preparation of a mutator before it first runs managed code.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/runtime/logger.h"
#include "runtime/src/managed_context.h"
#include "runtime/src/runtime_stubs.h"
#include "tests/platform/runtime/scoped_mutator.h"
#include "tests/runtime/src/fake_heap.h"
#include "tests/runtime/src/test_throwable.h"

namespace {

using namespace VorneRuntime;
using VorneRuntime::Testing::ScopedMutator;

// Drives the managed/native transition hooks directly on the test thread and reads back the
// mutator's unwind context, state and suspension count. ScopedMutator provides the thread's
// mutator, which the hooks reach through the thread-local data, so a test without one exercises
// the path with nothing to update. The program counters and frame addresses from Pc and Fa are
// made-up values, there to be recognised in a comparison. The last two tests run
// VRT_PreRunManagedCode instead, against the real stack of this thread.
const uint32_t* Pc(uintptr_t value)
{
    return reinterpret_cast<const uint32_t*>(value);
}

void* Fa(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

ThreadLocalData* Tld()
{
    return VRT_GetThreadLocalData();
}

void ExpectContext(const UnwindContext& context, const uint32_t* pc, void* fa, uint32_t status)
{
    EXPECT_EQ(context.frame.pc, pc);
    EXPECT_EQ(context.frame.fa, fa);
    EXPECT_EQ(context.status, status);
}

// Stands in for the stack frame of an N2C stub. Fp points to the middle of the 0x40 bytes, so a
// hook may store at offsets from -0x20 up to 0x1F without leaving the buffer; the N2C_SAVED_
// offsets must stay in that range, counting the size of the value stored.
struct StubFrame {
    alignas(16) unsigned char bytes[0x40] = {};
    void* Fp() { return bytes + 0x20; }
    template <typename T>
    T Get(intptr_t offset)
    {
        T value;
        // memcpy reads the value whatever its alignment and without accessing the byte array as
        // another type.
        std::memcpy(&value, static_cast<unsigned char*>(Fp()) + offset, sizeof(value));
        return value;
    }
};

TEST(ManagedContext, TheN2CStubFrameKeepsTheTopManagedContextWhileManagedCodeRuns)
{
    ScopedMutator mutator;
    mutator->unwindContext.GoIntoNativeCode(Pc(0x1110), Fa(0x2220));
    StubFrame stub;
    VRT_SaveTopManagedContextToN2CStub(stub.Fp());
    EXPECT_EQ(stub.Get<const uint32_t*>(N2C_SAVED_PC), Pc(0x1110));
    EXPECT_EQ(stub.Get<void*>(N2C_SAVED_FA), Fa(0x2220));
    EXPECT_EQ(stub.Get<uint32_t>(N2C_SAVED_STATUS), uint32_t{UNWIND_STATUS_NATIVE});
    ExpectContext(mutator->unwindContext, nullptr, nullptr, UNWIND_STATUS_MANAGED);
    // Overwriting the context first makes sure that the restored values come from the stub frame
    // and not from what the mutator still held.
    mutator->unwindContext.GoIntoNativeCode(Pc(0x3330), Fa(0x4440)); // a nested transition
    VRT_RestoreTopManagedContextFromN2CStub(stub.Fp());
    ExpectContext(mutator->unwindContext, Pc(0x1110), Fa(0x2220), UNWIND_STATUS_NATIVE);
}

TEST(ManagedContext, WithoutAMutatorTheStubFrameHoldsAnEmptyContext)
{
    ASSERT_EQ(Tld()->mutator, nullptr);
    StubFrame stub;
    // The fill makes stale bytes visible: the buffer would otherwise start out zero, and the zeros
    // read below would not prove that the save wrote them.
    std::memset(stub.bytes, 0xEE, sizeof(stub.bytes));
    VRT_SaveTopManagedContextToN2CStub(stub.Fp());
    EXPECT_EQ(stub.Get<const uint32_t*>(N2C_SAVED_PC), nullptr);
    EXPECT_EQ(stub.Get<void*>(N2C_SAVED_FA), nullptr);
    EXPECT_EQ(stub.Get<uint32_t>(N2C_SAVED_STATUS), 0u);
    VRT_RestoreTopManagedContextFromN2CStub(stub.Fp()); // nothing to restore into
}

TEST(ManagedContext, TheC2NContextHooksSetTheMutatorsContext)
{
    ScopedMutator mutator;
    VRT_SaveC2NContext(Pc(0x10), Fa(0x20), Tld());
    ExpectContext(mutator->unwindContext, Pc(0x10), Fa(0x20), UNWIND_STATUS_NATIVE);
    VRT_UpdateUwContext(Pc(0x30), Fa(0x40), 3, Tld());
    ExpectContext(mutator->unwindContext, Pc(0x30), Fa(0x40), 3);
    VRT_DeleteC2NContext(Tld());
    ExpectContext(mutator->unwindContext, nullptr, nullptr, UNWIND_STATUS_MANAGED);
    // Without thread-local data or a mutator they do nothing.
    VRT_DeleteC2NContext(nullptr);
    VRT_SaveC2NContext(Pc(0x10), Fa(0x20), nullptr);
}

TEST(ManagedContext, EnteringNativeCodeFromManagedCodeEntersTheSafeRegion)
{
    ScopedMutator mutator(MUTATOR_RUNNING_MANAGED);
    EXPECT_TRUE(VRT_C2N_Enter(Pc(0x50), Fa(0x60), Tld()));
    EXPECT_EQ(mutator->state.load(), MUTATOR_IN_SAFE_REGION);
    ExpectContext(mutator->unwindContext, Pc(0x50), Fa(0x60), UNWIND_STATUS_NATIVE);
    // Already in the safe region: the anchor is recorded, nothing was entered.
    EXPECT_FALSE(VRT_C2N_Enter(Pc(0x70), Fa(0x80), Tld()));
    EXPECT_EQ(mutator->state.load(), MUTATOR_IN_SAFE_REGION);
    ExpectContext(mutator->unwindContext, Pc(0x70), Fa(0x80), UNWIND_STATUS_NATIVE);
}

TEST(ManagedContext, EnteringWithoutAMutatorEntersNothing)
{
    ASSERT_EQ(Tld()->mutator, nullptr);
    EXPECT_FALSE(VRT_C2N_Enter(Pc(0x50), Fa(0x60), Tld()));
    EXPECT_FALSE(VRT_C2N_Enter(Pc(0x50), Fa(0x60), nullptr));
    EXPECT_EQ(VRT_C2N_Leave(true), Tld()); // a thread without a mutator: its data, nothing else
}

TEST(ManagedContext, LeavingNativeCodeAnswersWhatWasRequestedMeanwhile)
{
    // Each row sets what the leave finds and what it should leave behind. A suspension is counted
    // for a flag, or for status 3 with marker -1, but only when the leave itself changes the
    // state: in the last two rows flag 0x10 stays set and nothing is handled.
    struct Case {
        const char* name;
        bool entered;
        uint32_t stateBefore;
        uint32_t flags;
        uint32_t contextStatus;
        int64_t marker;
        uint32_t stateAfter;
        uint64_t suspensions;
    };
    const Case cases[] = {
        {"entered", true, MUTATOR_IN_SAFE_REGION, 0, UNWIND_STATUS_NATIVE, 0, MUTATOR_RUNNING_MANAGED, 0},
        {"entered with a flag", true, MUTATOR_IN_SAFE_REGION, 0x10, UNWIND_STATUS_NATIVE, 0, MUTATOR_RUNNING_MANAGED,
         1},
        {"held in native code, marker -1", true, MUTATOR_IN_SAFE_REGION, 0, 3, -1, MUTATOR_RUNNING_MANAGED, 1},
        {"held in native code, no marker", true, MUTATOR_IN_SAFE_REGION, 0, 3, 0, MUTATOR_RUNNING_MANAGED, 0},
        {"entered but already managed", true, MUTATOR_RUNNING_MANAGED, 0x10, UNWIND_STATUS_NATIVE, 0,
         MUTATOR_RUNNING_MANAGED, 0},
        {"not entered", false, MUTATOR_IN_SAFE_REGION, 0x10, UNWIND_STATUS_NATIVE, 0, MUTATOR_IN_SAFE_REGION, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMutator mutator(c.stateBefore);
        mutator->suspensionFlags.store(c.flags);
        VRT_UpdateUwContext(Pc(0x90), Fa(0xA0), c.contextStatus, Tld());
        Tld()->suspensionMarker.store(c.marker);
        EXPECT_EQ(VRT_C2N_Leave(c.entered), Tld());
        EXPECT_EQ(mutator->state.load(), c.stateAfter);
        EXPECT_EQ(mutator->SuspensionsHandled(), c.suspensions);
        // Handling a suspension clears the flags: 0x10 becomes 0 in the second row, and stays 0x10
        // where the count is 0.
        EXPECT_EQ(mutator->suspensionFlags.load(), c.suspensions != 0 ? 0u : c.flags);
        ExpectContext(mutator->unwindContext, nullptr, nullptr, UNWIND_STATUS_MANAGED);
        // The marker belongs to the thread's data and not to the mutator, so it outlives this
        // row's ScopedMutator and has to be put back for later tests.
        Tld()->suspensionMarker.store(0);
    }
}

TEST(ManagedContext, APendingExceptionIsThrownAtTheLeave)
{
    ScopedMutator mutator(MUTATOR_IN_SAFE_REGION);
    // The exception is thrown as a pointer to this local object, so the catch below takes a
    // pointer and compares identity; the object must outlive the try block.
    Testing::TestThrowable thrown = Testing::NewTestThrowable(42);
    mutator->pendingException = &thrown;
    LogCapture log;
    try {
        VRT_C2N_Leave(true);
        ADD_FAILURE() << "the leave returned";
    } catch (Testing::TestThrowable* caught) {
        EXPECT_EQ(caught, &thrown);
    }
    // The leave has finished its work before it throws: the pending pointer is taken away, the
    // state is managed and the context is empty, so a handler runs in managed state and the same
    // exception is not left pending for another leave.
    EXPECT_EQ(mutator->pendingException, nullptr);
    EXPECT_EQ(mutator->state.load(), MUTATOR_RUNNING_MANAGED);
    ExpectContext(mutator->unwindContext, nullptr, nullptr, UNWIND_STATUS_MANAGED);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, RTLOG_WARNING);
}

TEST(ManagedContext, TheLeaveOfAnUnwindingC2NFrameKeepsThePendingException)
{
    ScopedMutator mutator(MUTATOR_IN_SAFE_REGION);
    Testing::TestThrowable pending = Testing::NewTestThrowable(1);
    mutator->pendingException = &pending;
    RuntimeStubs_C2NUnwindLeave(true);
    EXPECT_EQ(mutator->state.load(), MUTATOR_RUNNING_MANAGED);
    ExpectContext(mutator->unwindContext, nullptr, nullptr, UNWIND_STATUS_MANAGED);
    EXPECT_EQ(mutator->pendingException, &pending);
    // The throwable is declared after the mutator and destroyed before it, so the pointer is
    // cleared to keep the mutator from holding a dangling one.
    mutator->pendingException = nullptr;
}

TEST(ManagedContext, PreparingAMutatorMakesItRunManagedCode)
{
    Testing::FakeHeap heap;
    Testing::ScopedHeap scoped(heap);
    for (bool synchronizing : {false, true}) {
        SCOPED_TRACE(synchronizing);
        MutatorManager::Instance().SetSynchronizingForTesting(synchronizing);
        ScopedMutator mutator(MUTATOR_IN_SAFE_REGION);
        mutator->unwindContext.GoIntoNativeCode(Pc(0x10), Fa(0x20));
        VRT_PreRunManagedCode(mutator.get(), 0, Tld());
        // Reset before the checks, as the manager is one shared instance and a mutator prepared by
        // a later test would otherwise be suspended as well.
        MutatorManager::Instance().SetSynchronizingForTesting(false);
        EXPECT_EQ(mutator->state.load(), MUTATOR_RUNNING_MANAGED);
        EXPECT_TRUE(mutator->InManagedContext());
        // A synchronising manager suspends the new mutator: the request is answered once it runs.
        EXPECT_EQ(mutator->SuspensionsHandled(), synchronizing ? 1u : 0u);
        EXPECT_EQ(mutator->suspensionFlags.load(), 0u);
        ExpectContext(mutator->unwindContext, nullptr, nullptr, UNWIND_STATUS_MANAGED);
        EXPECT_EQ(mutator->gcPhase.load(), 0x5Au); // the heap's byte for a new mutator
        const ThreadLocalData* data = Tld();
        // The address of a local lies on the current stack, so it must fall in the half-open range
        // from stackLow to stackHigh.
        int local = 0;
        const auto here = reinterpret_cast<uintptr_t>(&local);
        EXPECT_LE(mutator->stackLow, here);
        EXPECT_GT(mutator->stackHigh, here);
        EXPECT_EQ(data->stackLimit, mutator->stackLow + kReservedStackBytes);
    }
}

// A chain of real frames; the innermost prepares the mutator with `frames` links.
__attribute__((noinline)) void PrepareFrom(void** levels, int level, int depth, Mutator* mutator, int frames)
{
    levels[level] = __builtin_frame_address(0);
    if (level + 1 < depth) {
        PrepareFrom(levels, level + 1, depth, mutator, frames);
    } else {
        VRT_PreRunManagedCode(mutator, frames, VRT_GetThreadLocalData());
    }
    __asm__ volatile("" ::: "memory");
}

TEST(ManagedContext, TheStackBaseIsTheCallersFrameFollowedUpTheChain)
{
#if defined(__arm__)
    GTEST_SKIP() << "a 32-bit ARM frame pointer does not point to a {frame pointer, return address} record";
#endif
    constexpr int kDepth = 5;
    for (int frames = 0; frames < kDepth; ++frames) {
        SCOPED_TRACE(frames);
        ScopedMutator mutator;
        void* levels[kDepth] = {};
        PrepareFrom(levels, 0, kDepth, mutator.get(), frames);
        // With frames 0 the base is the frame of the innermost PrepareFrom, levels[4], which
        // called the hook; each further link moves one level out, so frames 4 gives levels[0].
        EXPECT_EQ(mutator->stackBaseFa, levels[kDepth - 1 - frames]);
    }
}

} // namespace
