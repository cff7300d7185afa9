// The mutator stand-in: the thread-local record's words, the manager's calls and flag, the safe
// region, the suspension answer and foreign threads adopted for a call.
#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/mutator_manager.h"
#include "platform/runtime/thread_local_data.h"
#include "platform/runtime/transition_calls.h"
#include "platform/scheduler/scheduler.h"
#include "tests/platform/runtime/scoped_mutator.h"
#include "tests/support/spin_until.h"

namespace {

using namespace VorneRuntime;
using VorneRuntime::Testing::ScopedMutator;

// Checks the record each thread owns and the mutator the manager binds to it. A mutator's state
// word moves between the safe region and running managed code, and pending suspension flags are
// answered on the way out of the region. The manager and the suspension hook are shared by the
// whole process, so tests undo what they set there. Tests that expect a thread without a mutator
// depend on earlier ones having destroyed theirs, which ScopedMutator does at the end of its
// scope.
TEST(ThreadLocalData, EveryThreadHasItsOwnRecordWithAnEmptyAllocationBuffer)
{
    ThreadLocalData* here = VRT_GetThreadLocalData();
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(ThreadLocal::GetThreadLocalData(), here);
    // Compiled code's word 0x00: the address of the word that points to {cursor, end}.
    AllocationBuffer* buffer = *here->allocationBufferWord;
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->cursor, buffer->end) << "the fast path always falls back to QV_VCC_NewObject";
    ThreadLocalData* there = nullptr;
    std::thread([&] { there = VRT_GetThreadLocalData(); }).join();
    // The other thread has ended by now, so its record's address is only compared and not read
    // through.
    EXPECT_NE(there, here);
    // The scheduler's view and the runtime's view are the same address under two types, so both
    // sides keep their words in one record.
    EXPECT_EQ(reinterpret_cast<void*>(ThreadLocal::SchedulerRecord()), reinterpret_cast<void*>(here));
}

TEST(ThreadLocalData, TheStackBoundsHoldTheThreadsFrames)
{
    for (bool onOtherThread : {false, true}) {
        SCOPED_TRACE(onOtherThread);
        auto check = [] {
            ThreadLocalData* data = VRT_GetThreadLocalData();
            // Called before the bounds are read, because the checks below expect them to be filled
            // in.
            ThreadLocal::KnowStack(data);
            int local = 0;
            // A local's address lies in the running frame, so it must fall strictly between the
            // two bounds.
            const auto here = reinterpret_cast<uintptr_t>(&local);
            EXPECT_LT(data->stackLow, here);
            EXPECT_GT(data->stackHigh, here);
        };
        if (onOtherThread) {
            std::thread(check).join();
        } else {
            check();
        }
    }
}

TEST(Mutator, TheGCPhaseWordIsTheFirstField)
{
    ScopedMutator mutator;
    // The thread block's word at 0x08 is the mutator and, for compiled code, the phase word.
    EXPECT_EQ(static_cast<void*>(&mutator->gcPhase), static_cast<void*>(mutator.get()));
    EXPECT_EQ(VRT_GetThreadLocalData()->mutator, mutator.get());
    EXPECT_EQ(Mutator::GetMutator(), mutator.get());
}

TEST(Mutator, TheManagerBindsRetiresAndDestroysMutatorsAndLogsTheCalls)
{
    // Starts recording before the first manager call; created later, it would miss the Create
    // entry.
    MutatorCallLog calls;
    Mutator* mutator = MutatorManager::Instance().CreateMutator();
    EXPECT_EQ(mutator->threadLocalData, VRT_GetThreadLocalData());
    EXPECT_EQ(mutator->state.load(), MUTATOR_IN_SAFE_REGION) << "a new mutator is not yet running managed code";
    // A new mutator is already in the safe region, so without this store the check after
    // TransitMutatorToExit would pass even if that call did nothing.
    mutator->state.store(MUTATOR_RUNNING_MANAGED);
    MutatorManager::Instance().TransitMutatorToExit();
    EXPECT_EQ(mutator->state.load(), MUTATOR_IN_SAFE_REGION);
    MutatorManager::Instance().DestroyMutator(mutator);
    EXPECT_EQ(VRT_GetThreadLocalData()->mutator, nullptr);
    // Destroying null is accepted and leaves no entry, which is why the log holds three calls and
    // not four.
    MutatorManager::Instance().DestroyMutator(nullptr);
    const std::vector<MutatorCall> log = calls.Lines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, MutatorCallKind::Create);
    EXPECT_EQ(log[1].kind, MutatorCallKind::TransitToExit);
    EXPECT_EQ(log[2].kind, MutatorCallKind::Destroy);
    for (const MutatorCall& call : log) {
        // The mutator has been destroyed, so the logged pointer serves only as an identity.
        EXPECT_EQ(call.mutator, mutator);
    }
}

TEST(Mutator, TheSynchronisationFlagIsBitZero)
{
    MutatorManager& manager = MutatorManager::Instance();
    // Starts with other bits set and bit 0 clear. Setting the flag must give 0xF1 and clearing it
    // 0xF0 again, so the neighbouring bits survive both changes.
    manager.flags.store(0xF0);
    EXPECT_FALSE(manager.IsSynchronizing());
    manager.SetSynchronizingForTesting(true);
    EXPECT_EQ(manager.flags.load(), 0xF1);
    EXPECT_TRUE(manager.IsSynchronizing());
    manager.SetSynchronizingForTesting(false);
    EXPECT_EQ(manager.flags.load(), 0xF0);
    // The manager is a single instance, so the flags go back to zero for the tests that follow.
    manager.flags.store(0);
}

TEST(Mutator, TheSafeRegionIsTheStateWordsExchange)
{
    EXPECT_FALSE(VRT_LeaveSaferegion()) << "without a mutator, never in it";
    // Entering must also work on a thread that has no mutator.
    VRT_EnterSaferegion(false);
    ScopedMutator mutator(MUTATOR_IN_SAFE_REGION);
    // The result tells whether the thread was in the region: the first call finds it there and
    // returns true, the next one finds it running managed code and returns false.
    EXPECT_TRUE(VRT_LeaveSaferegion());
    EXPECT_EQ(mutator->state.load(), MUTATOR_RUNNING_MANAGED);
    EXPECT_FALSE(VRT_LeaveSaferegion());
    VRT_EnterSaferegion(false);
    EXPECT_EQ(mutator->state.load(), MUTATOR_IN_SAFE_REGION);
    // A suspension requested while in the safe region is answered on the way out.
    mutator->suspensionFlags.store(0x40);
    EXPECT_TRUE(VRT_LeaveSaferegion());
    // The earlier departures had no flags pending and added nothing, so the count of 1 is this
    // request alone.
    EXPECT_EQ(mutator->SuspensionsHandled(), 1u);
    EXPECT_EQ(mutator->suspensionFlags.load(), 0u);
}

TEST(Mutator, ASuspensionClearsTheFlagsItSawOnly)
{
    ScopedMutator mutator;
    // The hook is a lambda without captures, so it reaches the expected mutator through a static.
    static std::atomic<Mutator*> s_mutator;
    s_mutator = mutator.get();
    mutator->suspensionFlags.store(0x3);
    Mutator::SetSuspensionHookForTesting([](Mutator* m, uint32_t flags) {
        EXPECT_EQ(m, s_mutator.load());
        EXPECT_EQ(flags, 0x3u);
        m->suspensionFlags.fetch_or(0x8); // requested while the first request is answered
    });
    // The handler sees 0x3 and the hook adds 0x8, making 0xB. Clearing only the bits it saw leaves
    // 0x8, so a request that arrives during the answer is not lost.
    mutator->HandleSuspensionRequest();
    // The hook belongs to the class and not to this mutator, so left in place it would run for
    // later tests too.
    Mutator::SetSuspensionHookForTesting(nullptr);
    EXPECT_EQ(mutator->suspensionFlags.load(), 0x8u);
}

TEST(Mutator, TheStackGrowFlagIsStored)
{
    VRT_SetStackGrow(false);
    EXPECT_FALSE(VRT_GetThreadLocalData()->stackGrow);
    VRT_SetStackGrow(true);
    EXPECT_TRUE(VRT_GetThreadLocalData()->stackGrow);
}

// Holds what a thread saw while adopted and after its release, so that the checks can run on the
// test's own thread. The value -1 in released differs from both results the tests expect, 0 and 1.
struct Adoption {
    bool adopted = false;
    Mutator* mutator = nullptr;
    uint32_t state = 0;
    QV_QVThread* qvthread = nullptr;
    void* qvthreadMutator = nullptr;
    int released = -1;
    Mutator* mutatorAfter = nullptr;
    QV_QVThread* qvthreadAfter = nullptr;
};

// Uses a new thread because it starts without a mutator. The first group of values is read between
// adoption and release, the second after release, and the join completes them before the return.
Adoption AdoptAndRelease()
{
    Adoption a;
    std::thread([&] {
        a.adopted = VRT_NewForeignQVThread();
        a.mutator = Mutator::GetMutator();
        a.state = a.mutator != nullptr ? a.mutator->state.load() : 0;
        a.qvthread = QV_QVThreadSelf();
        a.qvthreadMutator = QV_QVThreadGetMutator();
        a.released = VRT_EndForeignQVThread();
        a.mutatorAfter = Mutator::GetMutator();
        a.qvthreadAfter = QV_QVThreadSelf();
    }).join();
    return a;
}

TEST(ForeignThread, AThreadWithoutAMutatorIsAdoptedForTheCall)
{
    // Runs before the schedule below is created, since this case expects no user thread.
    const Adoption alone = AdoptAndRelease();
    EXPECT_TRUE(alone.adopted);
    EXPECT_NE(alone.mutator, nullptr);
    EXPECT_EQ(alone.state, MUTATOR_RUNNING_MANAGED);
    EXPECT_EQ(alone.qvthread, nullptr) << "without a schedule it is no user thread";
    EXPECT_EQ(alone.released, 1);
    EXPECT_EQ(alone.mutatorAfter, nullptr);

    QV_ScheduleAttr attr{};
    attr.processorNum = 1;
    QV_Schedule* schedule = QV_ScheduleNew(0, &attr);
    ASSERT_NE(schedule, nullptr);
    const Adoption onSchedule = AdoptAndRelease();
    EXPECT_TRUE(onSchedule.adopted);
    ASSERT_NE(onSchedule.qvthread, nullptr);
    EXPECT_EQ(onSchedule.qvthreadMutator, onSchedule.mutator);
    EXPECT_EQ(onSchedule.released, 1);
    EXPECT_EQ(onSchedule.qvthreadAfter, nullptr);
    EXPECT_EQ(onSchedule.mutatorAfter, nullptr);
    // Deletion is retried until it returns 0, as the adopted user thread may still be ending.
    QvTest::SpinUntil("the adopted user thread to end", [&] { return QV_ScheduleDelete(schedule) == 0; });
}

TEST(ForeignThread, AThreadWithAMutatorIsNotForeign)
{
    ScopedMutator mutator;
    EXPECT_FALSE(VRT_NewForeignQVThread());
    // A refused adoption has nothing to release: the call returns 0 and the thread's existing
    // mutator stays bound.
    EXPECT_EQ(VRT_EndForeignQVThread(), 0);
    EXPECT_EQ(Mutator::GetMutator(), mutator.get());
}

} // namespace
