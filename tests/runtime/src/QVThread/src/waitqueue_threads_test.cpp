// Wait queues under load: time-outs landing on the wake instant, and a mutex and a condition
// variable made of wait queues (as the fd layer's direction locks are) keeping a counter exact.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/waitqueue.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/runtime/src/QVThread/src/waitqueue_testing.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

using Clock = std::chrono::steady_clock;

// A user-thread mutex: a locker that finds it taken parks; the unlocker hands it to the first
// waiter, or frees it when nobody waits. `locked` is read and written only by the checks, which
// run under the queue's lock.
struct QueueMutex {
    Waitqueue queue;
    bool locked = false;

    QueueMutex() { EXPECT_EQ(0u, QV_WaitqueueNew(&queue)); }
    ~QueueMutex() { EXPECT_TRUE(WaitqueueRetire(&queue)); }

    void Lock()
    {
        // A refusal means the lock was free and is now ours; a wake hands it over.
        uint32_t rc = QV_WaitqueuePark(&queue, WAITQUEUE_NO_TIMEOUT, TakeIfFree, this, false);
        EXPECT_TRUE(rc == WAITQUEUE_ERR_REFUSED || rc == 0) << rc;
    }
    void Unlock()
    {
        uint32_t rc = QV_WaitqueueWakeOne(&queue, FreeIfNobodyWaits, this);
        EXPECT_TRUE(rc == WAITQUEUE_ERR_REFUSED || rc == 0) << rc;
    }

private:
    static bool TakeIfFree(void* arg)
    {
        auto* mutex = static_cast<QueueMutex*>(arg);
        if (mutex->locked) {
            return false;
        }
        mutex->locked = true;
        return true;
    }
    static bool FreeIfNobodyWaits(void* arg)
    {
        auto* mutex = static_cast<QueueMutex*>(arg);
        if (mutex->queue.waitNum.load() != 0) {
            return false;
        }
        mutex->locked = false;
        return true;
    }
};

// A condition variable: the waiter releases the mutex from the check, under the queue's lock,
// so a notifier that takes the mutex afterwards finds the waiter queued.
struct QueueCondition {
    Waitqueue queue;

    QueueCondition() { EXPECT_EQ(0u, QV_WaitqueueNew(&queue)); }
    ~QueueCondition() { EXPECT_TRUE(WaitqueueRetire(&queue)); }

    void Wait(QueueMutex* mutex)
    {
        EXPECT_EQ(0u, QV_WaitqueuePark(&queue, WAITQUEUE_NO_TIMEOUT, ReleaseMutex, mutex, false));
        mutex->Lock();
    }
    void NotifyAll()
    {
        uint32_t rc = QV_WaitqueueWakeAll(&queue, nullptr, nullptr);
        EXPECT_TRUE(rc == WAITQUEUE_ERR_NOBODY || rc == 0) << rc;
    }

private:
    static bool ReleaseMutex(void* arg)
    {
        static_cast<QueueMutex*>(arg)->Unlock();
        return false;
    }
};

class WaitqueueOnProcessors : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { schedule_ = NewSchedule(GetParam()); }
    void TearDown() override { DeleteWhenEnded(schedule_); }

    // Runs `threads` user threads with bodies body(i) and waits for all of them.
    void RunAll(int threads, const std::function<void(int)>& body)
    {
        std::vector<std::unique_ptr<QVThreadTask>> tasks;
        for (int i = 0; i < threads; ++i) {
            tasks.push_back(std::make_unique<QVThreadTask>(schedule_, [&body, i] { body(i); }));
            ASSERT_NE(nullptr, tasks.back()->Thread());
        }
        for (auto& task : tasks) {
            task->Wait();
        }
    }

    QV_Schedule* schedule_ = nullptr;
};

} // namespace

TEST_P(WaitqueueOnProcessors, MutexKeepsACounterExact)
{
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 2000;
    QueueMutex mutex;
    long counter = 0;
    RunAll(THREADS, [&](int) {
        for (int round = 0; round < ROUNDS; ++round) {
            mutex.Lock();
            long seen = counter;
            if (round % 16 == 0) {
                QVThreadTryResched(); // others run and meet the lock taken
            }
            counter = seen + 1;
            mutex.Unlock();
        }
    });
    EXPECT_EQ(THREADS * ROUNDS, counter);
    EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&mutex.queue));
}

TEST_P(WaitqueueOnProcessors, ConditionVariableTakesTurns)
{
    constexpr int THREADS = 4;
    constexpr int TURNS = 500;
    QueueMutex mutex;
    QueueCondition turn;
    long counter = 0;
    std::vector<int> order;
    RunAll(THREADS, [&](int self) {
        for (int i = 0; i < TURNS; ++i) {
            mutex.Lock();
            while (counter % THREADS != self) {
                turn.Wait(&mutex);
            }
            ++counter;
            order.push_back(self);
            turn.NotifyAll();
            mutex.Unlock();
        }
    });
    ASSERT_EQ(THREADS * TURNS, counter);
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(static_cast<int>(i % THREADS), order[i]) << i;
    }
    EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&turn.queue));
}

INSTANTIATE_TEST_SUITE_P(Processors, WaitqueueOnProcessors, ::testing::Values(1u, 4u),
                         [](const auto& info) { return std::to_string(info.param) + "_processors"; });

// Time-outs that expire as the waker comes: every waiter returns once, woken (0) or timed out,
// no node is left or leaked, and both counts return to 0.
TEST(WaitqueueStress, TimeOutsLandingOnTheWakeInstant)
{
    constexpr int ROUNDS = 50;
    constexpr int WAITERS = 200;
    QV_Schedule* schedule = NewSchedule(4);
    Waitqueue queue;
    ASSERT_EQ(0u, QV_WaitqueueNew(&queue));
    std::vector<std::atomic<uint32_t>> results(ROUNDS * WAITERS);
    for (auto& result : results) {
        result.store(0xffffffffu);
    }
    std::atomic<int> returnedTwice{0};
    int woken = 0;
    int timedOut = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        // Every waiter's time-out ends at the same instant, a little after they are all parked.
        const Clock::time_point instant = Clock::now() + std::chrono::milliseconds(3) +
            std::chrono::microseconds(37 * (round % 20));
        std::vector<std::unique_ptr<QVThreadTask>> waiters;
        for (int i = 0; i < WAITERS; ++i) {
            std::atomic<uint32_t>* slot = &results[round * WAITERS + i];
            waiters.push_back(std::make_unique<QVThreadTask>(schedule, [&, slot, instant] {
                int64_t left = std::chrono::duration_cast<std::chrono::nanoseconds>(instant - Clock::now()).count();
                uint32_t rc = QV_WaitqueuePark(&queue, left > 0 ? left : 1, nullptr, nullptr, false);
                if (slot->exchange(rc) != 0xffffffffu) {
                    returnedTwice.fetch_add(1);
                }
            }));
            ASSERT_NE(nullptr, waiters.back()->Thread());
        }
        while (Clock::now() < instant) {
        }
        if (round % 2 == 0) {
            QV_WaitqueueWakeAll(&queue, nullptr, nullptr);
        }
        // Whoever parked late is woken one by one (or times out meanwhile).
        for (auto& waiter : waiters) {
            SpinUntil("the round's waiters to return", [&] {
                QV_WaitqueueWakeOne(&queue, nullptr, nullptr);
                return QV_WaitqueueGetWaitNum(&queue) == 0;
            });
            waiter->Wait();
        }
    }
    for (auto& result : results) {
        uint32_t rc = result.load();
        ASSERT_TRUE(rc == 0 || rc == WAITQUEUE_TIMED_OUT) << std::hex << rc;
        (rc == 0 ? woken : timedOut) += 1;
    }
    EXPECT_EQ(0, returnedTwice.load());
    EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&queue));
    SpinUntil("the last callbacks' last touch", [&] { return queue.timerNum.load() == 0; });
    EXPECT_TRUE(Nodes(&queue).empty());
    EXPECT_TRUE(WaitqueueRetire(&queue));
    RecordProperty("woken", woken);
    RecordProperty("timed_out", timedOut);
    DeleteWhenEnded(schedule);
}
