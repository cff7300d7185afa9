// The concurrency bootstrap: Init's set-up calls in order and the hooks it leaves registered, the
// stack-check setting, the processor counts, the roots of user threads, the mutators the hooks
// give user threads. Init registers process-wide hooks: this program runs these tests alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/log_file.h"
#include "platform/runtime/logger.h"
#include "platform/runtime/mutator.h"
#include "platform/runtime/runtime_hooks.h"
#include "platform/runtime/thread_local_data.h"
#include "platform/scheduler/scheduler.h"
#include "platform/scheduler/setup_log.h"
#include "runtime/src/concurrency.h"
#include "runtime/src/mutator_hooks.h"
#include "tests/platform/scheduler/qvthread_runner.h"

using namespace VorneRuntime;
using Quorvel::Scheduler::SetupCallCapture;
using Quorvel::Scheduler::Testing::DeleteWhenEnded;
using Quorvel::Scheduler::Testing::ParkPublishing;
using Quorvel::Scheduler::Testing::QVThreadTask;
using QvTest::SpinUntil;

namespace {

// Init turns the scheduler's log over to the runtime's log file (closed here): give it back.
class ConcurrencyTest : public ::testing::Test {
protected:
    // A value inherited from the environment would change the flag that Init reads.
    void SetUp() override { unsetenv("VRT_STACK_CHECK"); }
    void TearDown() override
    {
        // StackCheckSetting leaves its last value, "yes", set when its loop ends.
        unsetenv("VRT_STACK_CHECK");
        QV_LogRegister(nullptr, true, LOG_LEVEL_INFO);
    }
};

// Keeps the order of the calls, so one vector comparison checks both their texts and their
// sequence.
std::vector<std::string> Texts(const SetupCallCapture& capture)
{
    std::vector<std::string> texts;
    for (const auto& call : capture.Lines()) {
        texts.push_back(call.text);
    }
    return texts;
}

} // namespace

TEST_F(ConcurrencyTest, InitSetsUpTheScheduleInOrderAndRegistersTheHooks)
{
    Concurrency concurrency;
    // Has to exist before Init runs, or the set-up calls would not be recorded.
    SetupCallCapture capture;
    // Only the third value, 3, turns up in the expectations below, as the processor count. The
    // reserved stack is expected to be 8192 whatever the first two say.
    concurrency.Init(ConcurrencyParam{7, 9, 3}, 1);
    const std::vector<std::string> expected = {
        "ScheduleAttrInitWithParams stackGuardCheck=0 bindBootThread=0 processorNum=3",
        "QV_ScheduleGetTlsHookRegister",
        "QV_QVThreadStackReversedSet 8192",
        "QV_ScheduleNew type=1",
        "QVThreadKeyCreate",
        "QV_QVThreadSchdHookRegister slot=0",
        "QV_QVThreadSchdHookRegister slot=1",
        "QV_QVThreadSchdHookRegister slot=2",
        "QV_QVThreadSchdHookRegister slot=3",
        "QV_QVThreadDestructorHookRegister",
        "QV_QVThreadGetMutatorStatusHookRegister",
        "QV_LogRegister enabled=" + std::to_string(LogFile::logFile) + " level=" + std::to_string(LogFile::logLevel),
    };
    EXPECT_EQ(expected, Texts(capture));

    EXPECT_EQ(ThreadLocal::SchedulerRecord, QV_GGetTlsFunc);
    // The slot number decides when the scheduler calls a hook, so each function is checked against
    // its own slot. The casts bring them to the slots' common type for comparing addresses.
    EXPECT_EQ(reinterpret_cast<QV_SchdHook>(VRT_StopGCWork), QV_GScheduleManager.schdHooks[0].load());
    EXPECT_EQ(reinterpret_cast<QV_SchdHook>(VRT_CreateMutator), QV_GScheduleManager.schdHooks[1].load());
    EXPECT_EQ(reinterpret_cast<QV_SchdHook>(VRT_TransitMutatorToExit), QV_GScheduleManager.schdHooks[2].load());
    EXPECT_EQ(reinterpret_cast<QV_SchdHook>(VRT_GetSafepointProtectedPage), QV_GScheduleManager.schdHooks[3].load());
    EXPECT_EQ(VRT_DestroyMutator, QV_GScheduleManager.destructorHook.load());
    EXPECT_EQ(VRT_CheckMutatorStatus, QV_GScheduleManager.mutatorStatusHook.load());
    EXPECT_EQ(8192u, QV_GScheduleManager.reservedStackSize);

    QV_Schedule* schedule = concurrency.GetThreadScheduler();
    ASSERT_NE(nullptr, schedule);
    EXPECT_EQ(1u, schedule->type);
    EXPECT_EQ(3u, schedule->processorNum);
    EXPECT_EQ(nullptr, QV_QVThreadSelf()) << "type 1 binds no boot thread";
    EXPECT_EQ(3u, concurrency.GetProcessorNum());
    // The model itself reports 0, although the scheduler was given 8192 bytes above.
    EXPECT_EQ(0u, concurrency.GetReservedStackSize());
    EXPECT_FALSE(concurrency.GetStackGuardCheckFlag());
    EXPECT_EQ(0, QV_ScheduleDelete(schedule));
}

// Init is not called here: these are the answers of a model that has no scheduler yet.
TEST_F(ConcurrencyTest, TheBaseModelHasOneProcessor)
{
    QVThreadModel model;
    EXPECT_EQ(1u, model.GetProcessorNum());
    EXPECT_EQ(nullptr, model.GetThreadScheduler());
    // The same count must come back through a reference to the base class.
    ConcurrencyModel& base = model;
    EXPECT_EQ(1u, base.GetProcessorNum());
}

TEST_F(ConcurrencyTest, StackCheckSetting)
{
    const char* unsupported = "unsupported VRT_STACK_CHECK. Should set variable to 1 or true or TRUE\n";
    struct Case {
        const char* value; // null: unset
        bool flag;
        bool reported;
    };
    const Case cases[] = {
        {nullptr, false, false}, {"1", true, false}, {"true", true, false}, {"TRUE", true, false}, {"yes", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr) {
            setenv("VRT_STACK_CHECK", c.value, 1);
        } else {
            unsetenv("VRT_STACK_CHECK");
        }
        // A new model for each case, so that a flag set by an earlier value cannot carry over.
        QVThreadModel model;
        SetupCallCapture calls;
        // Both captures are in place before Init, which reads the variable and reports a value it
        // does not support.
        LogCapture log;
        model.Init(ConcurrencyParam{0, 0, 1}, 1);
        EXPECT_EQ(c.flag, model.GetStackGuardCheckFlag());
        std::vector<LogLine> lines = log.Lines();
        if (c.reported) {
            // Asserted rather than expected, because lines[0] is read next.
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ(RTLOG_ERROR, lines[0].level);
            EXPECT_EQ(unsupported, lines[0].text);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // to_string turns the bool into 0 or 1, so "TRUE" gives stackGuardCheck=1 and "yes" gives
        // stackGuardCheck=0.
        std::string attr = "ScheduleAttrInitWithParams stackGuardCheck=" + std::to_string(c.flag) +
            " bindBootThread=0 processorNum=1";
        ASSERT_FALSE(calls.Lines().empty());
        EXPECT_EQ(attr, calls.Lines()[0].text);
        // Each pass creates a scheduler in Init and has to delete it before the next one.
        EXPECT_EQ(0, QV_ScheduleDelete(model.GetThreadScheduler()));
    }
}

// Every live user thread's words 2 and 3, in that order; its mutator comes from the start hook.
TEST_F(ConcurrencyTest, VisitGCRootsVisitsEveryUserThreadsTwoSlots)
{
    Concurrency concurrency;
    concurrency.Init(ConcurrencyParam{0, 0, 2}, 1);
    constexpr int THREADS = 3;
    // Only the addresses matter: six different ones, so a visited value tells which thread and
    // slot it came from. The ints are never read.
    int markers[THREADS][2];
    std::atomic<QV_QVThread*> parked[THREADS] = {};
    std::atomic<bool> mutatorsSeen[THREADS] = {};
    std::vector<std::unique_ptr<QVThreadTask>> tasks;
    for (int i = 0; i < THREADS; ++i) {
        tasks.push_back(std::make_unique<QVThreadTask>(concurrency.GetThreadScheduler(), [&, i] {
            QV_QVThread* self = QV_QVThreadSelf();
            // Both slots are filled before the thread publishes itself, so the test thread finds
            // them set once it sees the pointer.
            self->refSlots[0] = &markers[i][0];
            self->refSlots[1] = &markers[i][1];
            Mutator* mutator = ConcurrencyModel::GetMutator();
            // The model, the scheduler and the thread-local data must all name the same mutator.
            // The result is stored and checked on the test thread later.
            mutatorsSeen[i] = mutator != nullptr && mutator == QV_QVThreadGetMutator() &&
                mutator == VRT_GetThreadLocalData()->mutator && mutator->InManagedContext();
            ParkPublishing(&parked[i]);
        }));
        ASSERT_NE(nullptr, tasks.back()->Thread());
    }
    // Three threads share two processors, so one may have to wait until another parks. The roots
    // are visited only once all three have published themselves.
    for (auto& thread : parked) {
        SpinUntil("the threads to park", [&] { return thread.load() != nullptr; });
    }
    std::vector<std::pair<void**, void*>> visited;
    // Records the address of the slot as well as its content, to prove that the visitor gets the
    // thread's own word and not a copy.
    RootVisitor visitor = [&](ObjectRef& ref) { visited.emplace_back(reinterpret_cast<void**>(&ref), ref.object); };
    concurrency.VisitGCRoots(&visitor);
    using Slots = std::set<std::pair<void**, void*>>;
    // A set, because the order in which threads are visited is not part of the check.
    Slots expected;
    for (int i = 0; i < THREADS; ++i) {
        QV_QVThread* thread = parked[i].load();
        expected.insert({&thread->refSlots[0], &markers[i][0]});
        expected.insert({&thread->refSlots[1], &markers[i][1]});
        EXPECT_TRUE(mutatorsSeen[i].load()) << i;
    }
    // Six visits are counted before the sets are compared, since a set would hide a slot visited
    // twice.
    ASSERT_EQ(2u * THREADS, visited.size());
    EXPECT_EQ(expected, Slots(visited.begin(), visited.end()));
    // Steps by thread: entries 0 and 1 belong to one thread, 2 and 3 to the next, and the second
    // address must be one word after the first.
    for (size_t i = 0; i < visited.size(); i += 2) {
        EXPECT_EQ(visited[i].first + 1, visited[i + 1].first) << "word 2, then word 3";
    }

    // Calling an empty std::function throws. The threads are still parked with their slots filled,
    // so there are roots to call it for.
    RootVisitor empty;
    EXPECT_THROW(concurrency.VisitGCRoots(&empty), std::bad_function_call);

    // The slots are cleared while the thread is still parked; once made ready it may run to its
    // end, and its pointer must not be used again.
    for (auto& thread : parked) {
        thread.load()->refSlots[0] = nullptr;
        thread.load()->refSlots[1] = nullptr;
        EXPECT_EQ(0, QV_QVThreadReady(thread.load()));
    }
    // The tasks are destroyed before the scheduler they were created on.
    tasks.clear();
    DeleteWhenEnded(concurrency.GetThreadScheduler());
}

// The test's own thread is not a user thread of a scheduler, so its mutator is the one in its
// thread-local data.
TEST_F(ConcurrencyTest, ARuntimeThreadsMutatorIsItsThreadLocalOne)
{
    EXPECT_TRUE(IsRuntimeThread());
    EXPECT_EQ(VRT_GetThreadLocalData()->mutator, ConcurrencyModel::GetMutator());
}
