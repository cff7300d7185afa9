// The scheduler core's services around the park protocol: hooks at user-thread start and end,
// trace events, idle polling, the boot thread, the live-thread visit and the runtime log.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/scheduler/core_internal.h"
#include "runtime/src/QVThread/src/netpoll.h"
#include "runtime/src/QVThread/src/qvthread_key.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/platform/scheduler/trace_recorder.h"

using namespace Quorvel::Scheduler::Testing;

namespace {

// The hooks are plain function pointers that can capture nothing, so they report through these
// globals. They run on the scheduler's threads while the test reads on its own, hence the atomics
// and the mutex around the vector.
std::atomic<int> gCreateHookCalls{0};
std::atomic<void*> gDestroyedMutator{nullptr};
std::mutex gDestroyedMutex;
std::vector<void*> gDestroyedValues;

int CreateHook()
{
    gCreateHookCalls.fetch_add(1);
    // The value is a marker that is compared and not dereferenced: the thread's body must read it
    // back, and DestroyHook must receive the same one when the thread ends.
    QV_QVThreadSetMutator(reinterpret_cast<void*>(0x5150));
    return 0;
}

void DestroyHook(void* mutator)
{
    gDestroyedMutator.store(mutator);
}

void KeyDestructor(void* value)
{
    std::lock_guard<std::mutex> guard(gDestroyedMutex);
    gDestroyedValues.push_back(value);
}

} // namespace

TEST(SchedulerCore, UserThreadEndRunsKeyCleanUpAndDestructorHook)
{
    QV_QVThreadSchdHookRegister(reinterpret_cast<QV_SchdHook>(CreateHook), 1);
    QV_QVThreadDestructorHookRegister(DestroyHook);
    gCreateHookCalls.store(0);
    gDestroyedMutator.store(nullptr);
    // No lock is needed here, because no user thread of this test has been started yet.
    gDestroyedValues.clear();
    static uint32_t key = 99; // keys are never deleted: one for every repetition
    // The value 99 stands for a key not created yet. A repeated run in the same process finds the
    // number kept in the static and skips the creation.
    if (key == 99) {
        ASSERT_EQ(0, QVThreadKeyCreate(&key, KeyDestructor));
    }
    QV_Schedule* schedule = NewSchedule(1);
    // The key stores this variable's address, and the clean-up runs after the body has returned,
    // so the variable must outlive the task and its block.
    int value = 0;
    {
        QVThreadTask task(schedule, [&] {
            EXPECT_EQ(reinterpret_cast<void*>(0x5150), QV_QVThreadGetMutator());
            EXPECT_EQ(0u, QV_QVThreadSetSpecificInner(key, &value));
        });
    }
    // The task's destructor waits only for the body, while the key clean-up and the destructor
    // hook come later. Retrying the delete until it succeeds waits for the thread's complete end,
    // so the checks below must stay after it.
    DeleteWhenEnded(schedule);
    EXPECT_EQ(1, gCreateHookCalls.load());
    EXPECT_EQ(reinterpret_cast<void*>(0x5150), gDestroyedMutator.load());
    std::lock_guard<std::mutex> guard(gDestroyedMutex);
    // Comparing the whole vector also proves that the destructor ran just once.
    EXPECT_EQ(std::vector<void*>{&value}, gDestroyedValues);
    // The registrations are process-wide, so they are cleared lest the threads of later tests run
    // these hooks.
    QV_QVThreadSchdHookRegister(nullptr, 1);
    QV_QVThreadDestructorHookRegister(nullptr);
    EXPECT_EQ(int{QV_SCHED_ERR_INVALID_ARG}, QV_QVThreadSchdHookRegister(nullptr, 4));
}

namespace {

void SetTraceOn(uint16_t on)
{
    // The first 16 bits of the trace area act as the on/off flag. The area is raw memory and not a
    // std::atomic, so the store goes through the builtin.
    __atomic_store_n(reinterpret_cast<uint16_t*>(QV_GScheduleManager.traceArea), on, __ATOMIC_RELEASE);
}

} // namespace

TEST(SchedulerCore, ThreadEventsReachTheTraceHookWhileTracingIsOn)
{
    TraceRecorder trace;
    SetTraceOn(0);
    // This event must be dropped: the list compared below starts with the thread's creation, so a
    // record made here would fail the test.
    QV_ScheduleTraceEvent(TRACE_EV_PROC_START, -1, nullptr, 1, uint64_t{1}); // tracing off
    SetTraceOn(1);
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<QV_QVThread*> parked{nullptr};
    uint64_t id = 0;
    {
        QVThreadTask task(schedule, [&] {
            id = QV_QVThreadGetId(QV_QVThreadSelf());
            ParkPublishing(&parked);
        });
        SpinUntil("the thread to park", [&] { return parked.load() != nullptr; });
        // The task's destructor waits for the body, so the thread must be readied inside this
        // block, or leaving the block would hang.
        EXPECT_EQ(0, QV_QVThreadReady(parked.load()));
    }
    // The exit event comes after the body has returned, so the records are read only once the
    // schedule could be deleted.
    DeleteWhenEnded(schedule);
    std::vector<TraceRecord> records = trace.Events();
    std::vector<int32_t> events;
    for (const auto& record : records) {
        events.push_back(record.event);
    }
    // A single user thread gives one fixed order: created, run, blocked by ParkPublishing,
    // unblocked by QV_QVThreadReady, run again, ended. The indexes 0, 3 and 5 used below are the
    // creation, the unblocking and the exit.
    std::vector<int32_t> expected = {TRACE_EV_THREAD_CREATE,  TRACE_EV_THREAD_RUN, TRACE_EV_BLOCK_WAITQUEUE,
                                     TRACE_EV_THREAD_UNBLOCK, TRACE_EV_THREAD_RUN, TRACE_EV_THREAD_EXIT};
    ASSERT_EQ(expected, events);
    EXPECT_EQ(10, records[0].depth);
    EXPECT_EQ(std::vector<uint64_t>{id}, records[0].args);
    EXPECT_EQ(-1, records[3].depth);
    EXPECT_EQ((std::vector<uint64_t>{id, TRACE_STACK_QVTHREAD_READY}), records[3].args);
    EXPECT_EQ((std::vector<uint64_t>{id, TRACE_STACK_QVTHREAD_EXIT}), records[5].args);
}

namespace {

std::atomic<QV_QVThread*> gPollable{nullptr};
std::atomic<int> gPolls{0};
// It starts at a value the test does not expect, so reading 0 later proves that a poll stored its
// own argument.
std::atomic<int32_t> gPollTimeout{-5};

int32_t FakePoll(QV_Schedule*, QV_QVThread** out, uint32_t max, int32_t timeoutMs)
{
    gPolls.fetch_add(1);
    gPollTimeout.store(timeoutMs);
    // The exchange empties the slot, so two polls running at once cannot both hand out the same
    // thread.
    QV_QVThread* thread = gPollable.exchange(nullptr);
    uint32_t parked = QVTHREAD_PARKED;
    // The null and capacity checks come first, so the state is touched only for a thread that can
    // be returned. The compare-exchange moves it from parked to ready, so the caller receives it
    // already marked ready.
    if (thread == nullptr || max == 0 || !thread->state.compare_exchange_strong(parked, QVTHREAD_READY)) {
        return 0;
    }
    out[0] = thread;
    return 1;
}

} // namespace

TEST(SchedulerCore, ProcessorGoingIdlePollsTheNetpoll)
{
    QV_SchedulePollHookRegister(FakePoll);
    QV_Schedule* schedule = NewSchedule(1);
    __atomic_store_n(&schedule->netpoll, QV_NetpollCreate(), __ATOMIC_RELEASE); // the monitor reads it
    ASSERT_NE(nullptr, schedule->netpoll);
    std::atomic<bool> resumed{false};
    {
        QVThreadTask task(schedule, [&] {
            QV_QVThreadPark(
                [](void*, QV_QVThread* self) {
                    // The thread is published from the park callback and not before the park call,
                    // as FakePoll accepts it only in the parked state.
                    gPollable.store(self);
                    return 0;
                },
                TRACE_EV_BLOCK_NETPOLL, nullptr);
            resumed = true;
        });
        // Nothing readies the thread but the poll made when its processor went idle.
        SpinUntil("the idle poll to ready the thread", [&] { return resumed.load(); });
        EXPECT_EQ(0, gPollTimeout.load());
    }
    EXPECT_GE(gPolls.load(), 1);
    QV_SchedulePollHookRegister(nullptr);
    // The schedule owns its netpoll: deleting the schedule ends it.
    DeleteWhenEnded(schedule);
    EXPECT_EQ(0, QV_GEpollRegister.registered.load());
}

TEST(SchedulerCore, BootThreadBecomesUserThreadOne)
{
    // Creating this schedule turns the calling OS thread into a user thread, so it is done on a
    // thread of its own and the test's thread stays a plain one. A failed ASSERT returns from the
    // lambda only, and the join still follows.
    std::thread boot([] {
        EXPECT_EQ(nullptr, QV_QVThreadSelf());
        QV_ScheduleAttr attr{};
        // The third value comes out as processorNum. Two are needed because the boot thread holds
        // the first processor while it blocks in the destructor of the task below.
        QV_ConcurrencyParam param{0, 0, 2};
        ScheduleAttrInitWithParams(&attr, false, true, param);
        EXPECT_EQ(2u, attr.processorNum);
        QV_Schedule* schedule = QV_ScheduleNew(0, &attr);
        ASSERT_NE(nullptr, schedule);
        QV_QVThread* self = QV_QVThreadSelf();
        ASSERT_NE(nullptr, self);
        EXPECT_EQ(1u, QV_QVThreadGetId(self));
        EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, self->state.load());
        EXPECT_EQ(schedule->processors[0], self->host->processor.load());
        EXPECT_EQ(schedule, QV_GGetTlsFunc()->schedule);
        // Another user thread gets a later id and runs on the second processor.
        uint64_t otherId = 0;
        {
            QVThreadTask task(schedule, [&] { otherId = QV_QVThreadGetId(QV_QVThreadSelf()); });
        }
        EXPECT_GT(otherId, 1u);
        // A schedule with live user threads refuses to be deleted, so the boot thread must stop
        // being one before DeleteWhenEnded, which would otherwise keep retrying.
        QV_ScheduleBootThreadDetach();
        EXPECT_EQ(nullptr, QV_QVThreadSelf());
        DeleteWhenEnded(schedule);
    });
    boot.join();
}

TEST(SchedulerCore, VisitSeesEveryLiveUserThread)
{
    QV_Schedule* schedule = NewSchedule(2);
    std::atomic<QV_QVThread*> first{nullptr};
    std::atomic<QV_QVThread*> second{nullptr};
    {
        QVThreadTask a(schedule, [&] { ParkPublishing(&first); });
        QVThreadTask b(schedule, [&] { ParkPublishing(&second); });
        SpinUntil("both threads to park", [&] { return first.load() != nullptr && second.load() != nullptr; });
        std::vector<QV_QVThread*> seen;
        // Both threads are parked, so neither can end during the visit. The visitor is a plain
        // function and gets the vector through its second argument.
        QV_ScheduleAllQVThreadVisit(
            [](QV_QVThread* thread, void* visitor) {
                static_cast<std::vector<QV_QVThread*>*>(visitor)->push_back(thread);
            },
            &seen);
        // The test searches the vector rather than comparing it whole, so it depends neither on
        // the order of the visit nor on other threads being absent.
        EXPECT_NE(std::find(seen.begin(), seen.end(), first.load()), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), second.load()), seen.end());
        QV_QVThreadReady(first.load());
        QV_QVThreadReady(second.load());
    }
    DeleteWhenEnded(schedule);
}

TEST(SchedulerCore, RecordLayoutTheRuntimeReadsDirectly)
{
    // The runtime's adapter reads the two reference slots as the third and fourth word; a free
    // record is linked through its first two words.
    EXPECT_EQ(0u, offsetof(QV_QVThread, link));
    // With 8-byte pointers this is offset 16, right behind the two link words.
    EXPECT_EQ(2 * sizeof(void*), offsetof(QV_QVThread, refSlots));
    EXPECT_EQ(0u, offsetof(QV_Schedule, runState));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(QV_GScheduleManager.traceArea) % 64);
}

TEST(SchedulerCore, RecursiveLockCanBeTakenTwice)
{
    pthread_mutex_t mutex;
    ASSERT_EQ(0, QV_ScheduleRecursiveLockCreate(&mutex));
    EXPECT_EQ(0, pthread_mutex_lock(&mutex));
    // A normal mutex would block here on its own holder. A recursive one counts its locks, which
    // is why two unlocks follow.
    EXPECT_EQ(0, pthread_mutex_lock(&mutex));
    EXPECT_EQ(0, pthread_mutex_unlock(&mutex));
    EXPECT_EQ(0, pthread_mutex_unlock(&mutex));
    pthread_mutex_destroy(&mutex);
    EXPECT_NE(0, QV_ScheduleRecursiveLockCreate(nullptr));
}

TEST(SchedulerCore, ScheduleWithLiveThreadsIsNotDeleted)
{
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<QV_QVThread*> parked{nullptr};
    {
        QVThreadTask task(schedule, [&] { ParkPublishing(&parked); });
        SpinUntil("the thread to park", [&] { return parked.load() != nullptr; });
        // A parked thread still counts as live. The refusal must also leave the schedule working,
        // since the thread is readied and ends on it afterwards.
        EXPECT_EQ(int{QV_SCHED_ERR_INVALID_ARG}, QV_ScheduleDelete(schedule));
        QV_QVThreadReady(parked.load());
    }
    DeleteWhenEnded(schedule);
    EXPECT_EQ(int{QV_SCHED_ERR_INVALID_ARG}, QV_ScheduleDelete(nullptr));
}

namespace {
std::atomic<QV_QVThread*> gReader{nullptr};
QV_QVThread* HandReader()
{
    // The exchange hands the reader over once and later calls get null, so one park is not
    // answered by two wake-ups.
    return gReader.exchange(nullptr);
}
} // namespace

TEST(SchedulerCore, ParkedTraceReaderHandedOverByTheTraceLibraryRuns)
{
    QV_GScheduleManager.traceHooks.traceReaderGet.store(HandReader);
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<QV_QVThread*> reader{nullptr};
    std::atomic<bool> readerResumed{false};
    {
        QVThreadTask readerTask(schedule, [&] {
            ParkPublishing(&reader);
            readerResumed = true;
        });
        SpinUntil("the reader to park", [&] { return reader.load() != nullptr; });
        // The reader is offered only after it has published itself as parked. The test never
        // readies it, so its resuming proves that the scheduler took it from the hook.
        gReader.store(reader.load());
        // Giving up a processor asks the trace library for its reader.
        QVThreadTask other(schedule, [] {});
        SpinUntil("the reader handed over by the trace library to run", [&] { return readerResumed.load(); });
    }
    QV_GScheduleManager.traceHooks.traceReaderGet.store(nullptr);
    DeleteWhenEnded(schedule);
}

namespace {
pthread_mutex_t gParkerLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int> gLockingPolls{0};
int32_t LockingPoll(QV_Schedule*, QV_QVThread**, uint32_t, int32_t)
{
    // The mutex is not recursive: a poll made on the OS thread that still held it would block here
    // for good.
    pthread_mutex_lock(&gParkerLock);
    gLockingPolls.fetch_add(1);
    pthread_mutex_unlock(&gParkerLock);
    return 0;
}
} // namespace

// A parker may hold a lock that its callback releases (the wait queue does); the poll made for
// its idle processor comes after the callback, so a poll that takes that lock does not deadlock.
TEST(SchedulerCore, IdlePollRunsAfterTheParkCallbackReleasedItsLock)
{
    QV_SchedulePollHookRegister(LockingPoll);
    QV_Schedule* schedule = NewSchedule(1);
    __atomic_store_n(&schedule->netpoll, QV_NetpollCreate(), __ATOMIC_RELEASE); // the monitor reads it
    ASSERT_NE(nullptr, schedule->netpoll);
    std::atomic<QV_QVThread*> parked{nullptr};
    {
        QVThreadTask task(schedule, [&] {
            pthread_mutex_lock(&gParkerLock);
            QV_QVThreadPark(
                [](void* arg, QV_QVThread* self) {
                    // The unlock comes before the store, so once the test sees the thread
                    // published, the lock has already been released.
                    pthread_mutex_unlock(&gParkerLock);
                    static_cast<std::atomic<QV_QVThread*>*>(arg)->store(self);
                    return 0;
                },
                TRACE_EV_BLOCK_WAITQUEUE, &parked);
        });
        // The park alone would not prove the point; the count shows that a poll also got through
        // the lock.
        SpinUntil("the thread to park and the locking poll to run",
                  [&] { return parked.load() != nullptr && gLockingPolls.load() >= 1; });
        QV_QVThreadReady(parked.load());
    }
    QV_SchedulePollHookRegister(nullptr);
    DeleteWhenEnded(schedule);
}
