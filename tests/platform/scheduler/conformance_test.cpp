// Conformance of the scheduler core stand-in: the park protocol, the processor limit, the
// single winner of a ready race, and system-call style hand-offs.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/scheduler/core_internal.h"
#include "tests/platform/scheduler/qvthread_runner.h"

using namespace Quorvel::Scheduler::Testing;

namespace {

struct ParkObservation {
    QV_Processor* released = nullptr;
    QV_Thread* parkerHost = nullptr;
    QV_Thread* boundAtCallback = nullptr;
    uint32_t processorStateAtCallback = 99;
    uint32_t otherStateAtCallback = 99;
    uint32_t parkerStateAtCallback = 99;
    QV_QVThread* other = nullptr;
    std::atomic<QV_QVThread*> parked{nullptr};
};

int ObservePark(void* arg, QV_QVThread* thread)
{
    auto* seen = static_cast<ParkObservation*>(arg);
    seen->boundAtCallback = seen->released->thread.load();
    seen->processorStateAtCallback = seen->released->state.load();
    seen->parkerStateAtCallback = thread->state.load();
    if (seen->other != nullptr) {
        seen->otherStateAtCallback = seen->other->state.load();
    }
    seen->parked.store(thread);
    return 0;
}

} // namespace

TEST(SchedulerPark, CallbackRunsAfterTheProcessorWentToTheNextThread)
{
    QV_Schedule* schedule = NewSchedule(1);
    ParkObservation seen;
    std::atomic<bool> otherQueued{false};
    std::atomic<bool> otherRan{false};
    std::unique_ptr<QVThreadTask> other;
    QVThreadTask parker(schedule, [&] {
        QV_QVThread* self = QV_QVThreadSelf();
        seen.parkerHost = self->host;
        seen.released = self->host->processor.load();
        // The only processor is ours: the second thread waits in the run queue.
        other = std::make_unique<QVThreadTask>(schedule, [&] {
            otherRan = true;
            SpinUntil("the first thread to park", [&] { return seen.parked.load() != nullptr; });
            EXPECT_EQ(0, QV_QVThreadReady(seen.parked.load()));
        });
        seen.other = other->Thread();
        otherQueued = true;
        EXPECT_FALSE(otherRan.load());
        QV_QVThreadPark(ObservePark, TRACE_EV_BLOCK_WAITQUEUE, &seen);
        EXPECT_TRUE(otherRan.load());
    });
    parker.Wait();
    other->Wait();
    EXPECT_EQ(seen.other->host, seen.boundAtCallback);
    EXPECT_EQ(uint32_t{PROCESSOR_RUNNING}, seen.processorStateAtCallback);
    EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, seen.otherStateAtCallback);
    EXPECT_EQ(uint32_t{QVTHREAD_PARKED}, seen.parkerStateAtCallback);
    other.reset();
    DeleteWhenEnded(schedule);
}

TEST(SchedulerPark, CallbackSeesAnIdleProcessorWhenNothingElseRuns)
{
    QV_Schedule* schedule = NewSchedule(2);
    ParkObservation seen;
    QVThreadTask parker(schedule, [&] {
        seen.released = QV_QVThreadSelf()->host->processor.load();
        QV_QVThreadPark(ObservePark, TRACE_EV_BLOCK_WAITQUEUE, &seen);
    });
    SpinUntil("the parker to be parked", [&] { return seen.parked.load() != nullptr; });
    EXPECT_EQ(nullptr, seen.boundAtCallback);
    EXPECT_EQ(uint32_t{PROCESSOR_IDLE}, seen.processorStateAtCallback);
    EXPECT_EQ(0, QV_QVThreadReady(seen.parked.load()));
    parker.Wait();
    DeleteWhenEnded(schedule);
}

TEST(SchedulerPark, NonZeroCallbackResultResumesAtOnce)
{
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<int> calls{0};
    QVThreadTask parker(schedule, [&] {
        QV_QVThreadPark(
            [](void* arg, QV_QVThread*) {
                static_cast<std::atomic<int>*>(arg)->fetch_add(1);
                return -1;
            },
            TRACE_EV_BLOCK_NETPOLL, &calls);
        EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, QV_QVThreadSelf()->state.load());
    });
    parker.Wait();
    EXPECT_EQ(1, calls.load());
    DeleteWhenEnded(schedule);
}

// The wake-up counter takes one count for a park that another thread readied, none for a park
// its own callback refused.
TEST(SchedulerPark, ParkReadyCountCountsParksEndedByAReadying)
{
    struct Case {
        const char* what;
        int callbackResult;
        uint64_t counted;
    };
    for (const Case& c :
         {Case{"parked, then readied by another thread", 0, 1}, Case{"park refused by its callback", -1, 0}}) {
        SCOPED_TRACE(c.what);
        QV_Schedule* schedule = NewSchedule(1);
        struct Park {
            int result;
            std::atomic<QV_QVThread*> parked{nullptr};
        } park{c.callbackResult};
        uint64_t before = Quorvel::Scheduler::ParkReadyCount();
        QVThreadTask parker(schedule, [&] {
            QV_QVThreadPark(
                [](void* arg, QV_QVThread* thread) {
                    auto* seen = static_cast<Park*>(arg);
                    seen->parked.store(thread);
                    return seen->result;
                },
                TRACE_EV_BLOCK_WAITQUEUE, &park);
        });
        SpinUntil("the park's callback", [&] { return park.parked.load() != nullptr; });
        if (c.callbackResult == 0) {
            EXPECT_EQ(0, QV_QVThreadReady(park.parked.load()));
        }
        parker.Wait();
        EXPECT_EQ(c.counted, Quorvel::Scheduler::ParkReadyCount() - before);
        DeleteWhenEnded(schedule);
    }
}

TEST(SchedulerPark, ParkAndReadyOutsideAUserThreadAreRefused)
{
    EXPECT_EQ(int{QV_SCHED_ERR_NOT_QVTHREAD}, QV_QVThreadPark(nullptr, 0, nullptr));
    EXPECT_EQ(int{QV_SCHED_ERR_INVALID_ARG}, QV_QVThreadReady(nullptr));
    QV_QVThread running{};
    running.state.store(QVTHREAD_RUNNING);
    EXPECT_EQ(int{QV_SCHED_ERR_NOT_PARKED}, QV_QVThreadReady(&running));
    EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, running.state.load());
}

// With N processors, never more than N user threads execute or are in state 2, whatever mix of parks, yields
// and sleeps they make; each thread executes only on a processor bound to it, which no other thread uses.
TEST(SchedulerLimit, NeverMoreThanNRunning)
{
    constexpr uint32_t PROCESSORS = 3;
    constexpr int THREADS = 12;
    constexpr int ROUNDS = 300;
    QV_Schedule* schedule = NewSchedule(PROCESSORS);
    std::atomic<int> executing{0};
    std::atomic<int> maxExecuting{0};
    std::atomic<int> occupants[PROCESSORS] = {};
    std::atomic<int> maxOccupants{0};
    std::atomic<int> resumesOffItsProcessor{0};
    std::atomic<bool> stop{false};
    std::vector<QV_QVThread*> threads(THREADS, nullptr);
    std::atomic<int> maxRunningState{0};
    std::atomic<int> registered{0};
    auto raiseMax = [](std::atomic<int>& max, int value) {
        int seen = max.load();
        while (value > seen && !max.compare_exchange_weak(seen, value)) {
        }
    };
    std::thread sampler([&] {
        while (!stop.load()) {
            // Threads become running only under the run-queue lock, so a count taken while
            // holding it sees at most the threads that were running when it began.
            std::lock_guard<std::mutex> quiet(schedule->runq->lock);
            int running = 0;
            for (int i = 0; i < registered.load(); ++i) {
                QV_QVThread* thread = __atomic_load_n(&threads[i], __ATOMIC_ACQUIRE);
                if (thread != nullptr && thread->state.load() == QVTHREAD_RUNNING) {
                    ++running;
                }
            }
            raiseMax(maxRunningState, running);
        }
    });
    // The processor the calling thread holds, as an index into the schedule's array; -1 when
    // it is not bound to the thread as a running one.
    auto heldProcessor = [&]() -> int {
        QV_QVThread* self = QV_QVThreadSelf();
        QV_Processor* processor = self->host->processor.load();
        for (uint32_t i = 0; i < PROCESSORS; ++i) {
            if (schedule->processors[i] == processor && processor->thread.load() == self->host &&
                processor->state.load() == PROCESSOR_RUNNING && self->state.load() == QVTHREAD_RUNNING) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    auto enter = [&] {
        int held = heldProcessor();
        if (held < 0) {
            resumesOffItsProcessor.fetch_add(1);
        } else {
            raiseMax(maxOccupants, occupants[held].fetch_add(1) + 1);
        }
        raiseMax(maxExecuting, executing.fetch_add(1) + 1);
    };
    auto leave = [&] {
        executing.fetch_sub(1);
        int held = heldProcessor();
        if (held >= 0) {
            occupants[held].fetch_sub(1);
        }
    };
    std::atomic<QV_QVThread*> waiter{nullptr};
    std::vector<std::unique_ptr<QVThreadTask>> tasks;
    for (int t = 0; t < THREADS; ++t) {
        tasks.push_back(std::make_unique<QVThreadTask>(schedule, [&, t] {
            __atomic_store_n(&threads[t], QV_QVThreadSelf(), __ATOMIC_RELEASE);
            // No thread ends before all exist: an ended record is reused by the next creation.
            SpinUntil(
                "every thread to be created", [&] { return registered.load() >= THREADS; }, QVThreadTryResched);
            enter();
            for (int round = 0; round < ROUNDS; ++round) {
                leave();
                switch ((round + t) % 3) {
                    case 0: QVThreadTryResched(); break;
                    case 1: QV_TimerSleep(1000); break;
                    default: {
                        // Hand-off: wake the previous waiter, then wait to be woken.
                        QV_QVThread* previous = waiter.exchange(nullptr);
                        if (previous != nullptr) {
                            QV_QVThreadReady(previous);
                        }
                        QV_QVThreadPark(
                            [](void* arg, QV_QVThread* self) {
                                auto* slot = static_cast<std::atomic<QV_QVThread*>*>(arg);
                                QV_QVThread* expected = nullptr;
                                // Someone else waits already: do not park.
                                return slot->compare_exchange_strong(expected, self) ? 0 : -1;
                            },
                            TRACE_EV_BLOCK_WAITQUEUE, &waiter);
                        break;
                    }
                }
                enter();
            }
            leave();
        }));
        registered.store(t + 1);
    }
    // Release the last waiter until every task has finished.
    for (auto& task : tasks) {
        std::atomic<bool> finished{false};
        std::thread waker([&] {
            while (!finished.load()) {
                QV_QVThread* previous = waiter.exchange(nullptr);
                if (previous != nullptr) {
                    QV_QVThreadReady(previous);
                }
                std::this_thread::yield();
            }
        });
        task->Wait();
        finished = true;
        waker.join();
    }
    stop = true;
    sampler.join();
    // The counts hold only if no record served two of the threads (an ended record is reused).
    for (int i = 0; i < THREADS; ++i) {
        for (int j = i + 1; j < THREADS; ++j) {
            EXPECT_NE(threads[i], threads[j]) << "threads " << i << " and " << j << " share a record";
        }
    }
    EXPECT_LE(maxExecuting.load(), int{PROCESSORS});
    EXPECT_GE(maxExecuting.load(), 1);
    EXPECT_LE(maxRunningState.load(), int{PROCESSORS});
    EXPECT_EQ(0, resumesOffItsProcessor.load());
    EXPECT_EQ(1, maxOccupants.load());
    tasks.clear();
    DeleteWhenEnded(schedule);
}

// Eight threads race to ready one parked thread: exactly one succeeds, every round.
TEST(SchedulerReady, ExactlyOneWinnerOfAnEightWayRace)
{
    constexpr int RACERS = 8;
    constexpr int ROUNDS = 200;
    QV_Schedule* schedule = NewSchedule(2);
    std::atomic<QV_QVThread*> parked{nullptr};
    std::atomic<int> round{-1};
    std::atomic<int> winners[ROUNDS] = {};
    std::atomic<int> resumed{0};
    std::atomic<int> arrived{0};
    QVThreadTask parker(schedule, [&] {
        for (int r = 0; r < ROUNDS; ++r) {
            QV_QVThreadPark(
                [](void* arg, QV_QVThread* self) {
                    static_cast<std::atomic<QV_QVThread*>*>(arg)->store(self);
                    return 0;
                },
                TRACE_EV_BLOCK_WAITQUEUE, &parked);
            resumed.fetch_add(1);
            // Park again only once every racer of this round has tried.
            SpinUntil("every racer of the round to try", [&] { return arrived.load() == RACERS * (r + 1); });
        }
    });
    std::vector<std::thread> racers;
    for (int i = 0; i < RACERS; ++i) {
        racers.emplace_back([&] {
            for (int r = 0; r < ROUNDS; ++r) {
                SpinUntil("the round to start", [&] { return round.load() >= r; });
                if (QV_QVThreadReady(parked.load()) == 0) {
                    winners[r].fetch_add(1);
                }
                arrived.fetch_add(1);
            }
        });
    }
    for (int r = 0; r < ROUNDS; ++r) {
        // The parker is parked for round r once it has resumed r times and published itself.
        SpinUntil("the parker to park for the round", [&] {
            QV_QVThread* thread = parked.load();
            return resumed.load() == r && thread != nullptr && thread->state.load() == QVTHREAD_PARKED;
        });
        round.store(r);
        SpinUntil("the round to end", [&] { return resumed.load() == r + 1 && arrived.load() == RACERS * (r + 1); });
    }
    for (auto& racer : racers) {
        racer.join();
    }
    parker.Wait();
    for (int r = 0; r < ROUNDS; ++r) {
        EXPECT_EQ(1, winners[r].load()) << "round " << r;
    }
    DeleteWhenEnded(schedule);
}

// A thread whose processor the monitor took over during a system call resumes through the
// slow path: queued globally, its OS thread stopped until a processor is free.
TEST(SchedulerHandOff, SlowSystemCallExitWaitsForAProcessor)
{
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<QV_Processor*> inSyscall{nullptr};
    std::atomic<bool> otherRan{false};
    std::atomic<bool> releaseOther{false};
    std::unique_ptr<QVThreadTask> other;
    QVThreadTask caller(schedule, [&] {
        QV_QVThread* self = QV_QVThreadSelf();
        QV_Thread* host = self->host;
        other = std::make_unique<QVThreadTask>(schedule, [&] {
            otherRan = true;
            SpinUntil("the caller to release the other thread", [&] { return releaseOther.load(); });
        });
        // Enter: the processor is detached and marked as in a system call.
        QV_Processor* processor = host->processor.exchange(nullptr);
        self->state.store(QVTHREAD_SYSCALL);
        processor->state.store(PROCESSOR_SYSCALL);
        processor->thread.store(nullptr);
        host->syscallProcessor = processor;
        inSyscall = processor;
        SpinUntil("the other thread to run on the handed-off processor", [&] { return otherRan.load(); });
        // Exit: the processor was taken over, so the fast path fails.
        uint32_t expected = PROCESSOR_SYSCALL;
        EXPECT_FALSE(processor->state.compare_exchange_strong(expected, PROCESSOR_RUNNING));
        self->state.store(QVTHREAD_READY);
        EXPECT_EQ(nullptr, QV_ProcessorAlloc(schedule, 0));
        host->qvthread.store(nullptr);
        self->thread.store(nullptr);
        QV_ScheduleGlobalWrite(&self, 1);
        releaseOther = true;
        QV_ThreadStop(schedule);
        QV_ProcessorSchedule();
        EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, self->state.load());
        EXPECT_EQ(processor, host->processor.load());
        EXPECT_EQ(host, processor->thread.load());
    });
    // The monitor's hand-off.
    SpinUntil("the caller to enter its system call", [&] { return inSyscall.load() != nullptr; });
    QV_Processor* processor = inSyscall.load();
    uint32_t expected = PROCESSOR_SYSCALL;
    ASSERT_TRUE(processor->state.compare_exchange_strong(expected, PROCESSOR_RUNNING));
    EXPECT_EQ(0, QV_ThreadAllocBindProcessor(processor, 0));
    caller.Wait();
    other->Wait();
    other.reset();
    DeleteWhenEnded(schedule);
}

// The fast path of a system call that returns before the monitor looks, and the slow path with
// an idle processor: the thread runs on it through its local run queue.
TEST(SchedulerHandOff, SlowExitTakesAnIdleProcessorThroughTheLocalQueue)
{
    QV_Schedule* schedule = NewSchedule(2);
    QVThreadTask caller(schedule, [&] {
        QV_QVThread* self = QV_QVThreadSelf();
        QV_Thread* host = self->host;
        QV_Processor* first = host->processor.exchange(nullptr);
        first->state.store(PROCESSOR_SYSCALL);
        first->thread.store(nullptr);
        // Taken over meanwhile; nothing else to run, so it goes idle.
        uint32_t expected = PROCESSOR_SYSCALL;
        ASSERT_TRUE(first->state.compare_exchange_strong(expected, PROCESSOR_RUNNING));
        QV_ThreadAllocBindProcessor(first, 0);
        EXPECT_EQ(uint32_t{PROCESSOR_IDLE}, first->state.load());
        self->state.store(QVTHREAD_READY);
        QV_Processor* idle = QV_ProcessorAlloc(schedule, 0);
        ASSERT_NE(nullptr, idle);
        idle->thread.store(host);
        host->processor.store(idle);
        QV_ProcessorLocalWrite(self, 0);
        EXPECT_EQ(1u, idle->runqTail.load() - idle->runqHead.load());
        QV_ProcessorSchedule();
        EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, self->state.load());
        EXPECT_EQ(idle, host->processor.load());
        EXPECT_EQ(idle->runqTail.load(), idle->runqHead.load());
    });
    caller.Wait();
    DeleteWhenEnded(schedule);
}

// Cooperative preemption: a thread that finds -1 in its preempt word yields at its next
// preemption point.
TEST(SchedulerPreempt, PreemptWordMakesTheRunningThreadYield)
{
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<bool> spinnerRunning{false};
    std::atomic<bool> otherRan{false};
    std::atomic<QV_Processor*> processor{nullptr};
    std::unique_ptr<QVThreadTask> other;
    QVThreadTask spinner(schedule, [&] {
        other = std::make_unique<QVThreadTask>(schedule, [&] { otherRan = true; });
        processor = QV_QVThreadSelf()->host->processor.load();
        spinnerRunning = true;
        while (!otherRan.load()) {
            QV_QVThreadPreemptPoint();
        }
    });
    SpinUntil("the spinner to run", [&] { return spinnerRunning.load(); });
    // What the monitor does to a thread that kept its processor for a whole slice. The real
    // monitor may already have done it (a slow run): then the processor is being handed over
    // and its binding is briefly empty, or the other thread has already run.
    QV_Thread* bound = nullptr;
    SpinUntil("the spinner's processor to be bound or the other thread to run", [&] {
        bound = processor.load()->thread.load();
        return bound != nullptr || otherRan.load();
    });
    if (bound != nullptr) {
        bound->preemptWord->exchange(-1);
    }
    spinner.Wait();
    other->Wait();
    EXPECT_TRUE(otherRan.load());
    other.reset();
    DeleteWhenEnded(schedule);
}

TEST(SchedulerSleep, SleepingThreadLeavesItsProcessorToOthers)
{
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<int> order{0};
    int sleeperWoke = 0;
    int otherRan = 0;
    std::unique_ptr<QVThreadTask> other;
    QVThreadTask sleeper(schedule, [&] {
        other = std::make_unique<QVThreadTask>(schedule, [&] { otherRan = ++order; });
        uint64_t before = QV_QVThreadSelf()->id;
        EXPECT_EQ(0, QV_TimerSleep(20 * 1000 * 1000));
        EXPECT_EQ(before, QV_QVThreadSelf()->id);
        sleeperWoke = ++order;
    });
    sleeper.Wait();
    other->Wait();
    EXPECT_EQ(1, otherRan);
    EXPECT_EQ(2, sleeperWoke);
    other.reset();
    DeleteWhenEnded(schedule);
}
