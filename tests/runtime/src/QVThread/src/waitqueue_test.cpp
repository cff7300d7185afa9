// Wait queues: argument and refusal results that change nothing, insertion order, time-outs and
// their timers, waiters whose time-out has fired, the timer callback's odd node.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/waitqueue.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/runtime/src/QVThread/src/waitqueue_testing.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// Drives wait queues through pushes, parks, wakes and time-outs, and checks the returned codes,
// the list order, `waitNum`, `timerNum` and the lock. Tests that need a real waiter start a
// Waiter, which parks in its own user thread; WaitQueued must see it in the list before the test
// wakes it, or the wake may find nobody. Tests that need only a list record use PushLocked, which
// queues a node without parking. The fixture's queue is retired in TearDown, so a test must leave
// no waiter counted. After a time-out `timerNum` can drop later than the waiter returns, so tests
// spin on it.
constexpr int64_t MS = 1000 * 1000;

// True from a check means stop: the operation returns WAITQUEUE_ERR_REFUSED and neither queues nor
// wakes.
bool Refuse(void*)
{
    return true;
}

// False lets the operation go on, so a caller still gets the operation's own result, such as
// WAITQUEUE_ERR_NOBODY on an empty queue.
bool Accept(void*)
{
    return false;
}

// Queues a node for the calling thread the way a caller holding the lock does.
uint32_t PushLocked(Waitqueue* queue, WaitqueueCheckFunc check, bool atHead, WaitqueueNode** node = nullptr)
{
    // Gives the push somewhere to store the node when the caller does not want it.
    WaitqueueNode* ignored = nullptr;
    pthread_mutex_lock(&queue->lock);
    uint32_t rc = QV_WaitqueuePush(queue, check, nullptr, node != nullptr ? node : &ignored, atHead);
    pthread_mutex_unlock(&queue->lock);
    return rc;
}

class WaitqueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        schedule_ = NewSchedule(2);
        ASSERT_NE(nullptr, schedule_);
        ASSERT_EQ(0u, QV_WaitqueueNew(&queue_));
    }
    void TearDown() override
    {
        // WaitqueueRetire returns false while a waiter is still counted, so a test that forgets to
        // wake one fails here.
        EXPECT_TRUE(WaitqueueRetire(&queue_));
        DeleteWhenEnded(schedule_);
    }

    // Runs `body` on a user thread of the schedule and waits for it.
    void OnUserThread(std::function<void()> body)
    {
        // There is no Wait call: the waiting happens when the local task is destroyed at the end
        // of this scope. Callers rely on it, since their bodies capture locals by reference.
        QVThreadTask task(schedule_, std::move(body));
        ASSERT_NE(nullptr, task.Thread());
    }

    // A waiter parked on the queue in a user thread of its own; Result waits for its return.
    class Waiter {
    public:
        // The lambda copies the constructor's arguments, because the thread may still use them
        // after the constructor has returned. The results are written through `this`, so a Waiter
        // has to stay at its address; the tests that collect several hold them by unique_ptr.
        Waiter(QV_Schedule* schedule, Waitqueue* queue, int64_t timeoutNs, bool atHead = false,
               std::atomic<int>* order = nullptr, int id = 0)
            : task_(std::make_unique<QVThreadTask>(schedule, [=, this] {
                  result_ = QV_WaitqueuePark(queue, timeoutNs, nullptr, nullptr, atHead);
                  if (order != nullptr) {
                      // Tens give the place in the order of return and units give the waiter's id,
                      // so ids must stay below 10. Without an `order` counter the position stays
                      // -1.
                      position_ = order->fetch_add(1) * 10 + id;
                  }
                  // Set last, so whoever sees Done() true also finds the result and the position
                  // in place.
                  done_ = true;
              }))
        {
        }
        uint32_t Result()
        {
            task_->Wait();
            return result_;
        }
        bool Done() const { return done_.load(); }
        int Position() const { return position_; }
        QV_QVThread* Thread() const { return task_->Thread(); }

    private:
        // Holds 0xffffffff until the park has returned; Result waits for the task before reading
        // it.
        std::atomic<uint32_t> result_{0xffffffffu};
        std::atomic<bool> done_{false};
        std::atomic<int> position_{-1};
        // Declared last so that the atomics above are initialised before the thread can write to
        // them, and are destroyed only after the task is gone.
        std::unique_ptr<QVThreadTask> task_;
    };

    QV_Schedule* schedule_ = nullptr;
    Waitqueue queue_;
};

} // namespace

// Every refused or invalid operation returns its code and leaves the queue as it was: the same
// waiters in the same order, the counters, and the lock free.
TEST_F(WaitqueueTest, RefusedAndInvalidOperationsChangeNothing)
{
    struct Case {
        const char* name;
        int queued;    // waiters pushed before the operation
        bool deleting; // the owner has marked the queue -1
        // A plain function pointer, so the lambdas in the table can capture nothing and work only
        // on the queue passed in. The rows about no queue ignore it, and it is still checked for
        // changes.
        uint32_t (*op)(Waitqueue* queue);
        uint32_t expected;
    };
    // The rows that expect 0 belong here too: a wake preparation and a callback check only answer
    // a question, so they must leave the waiters queued. Wake preparation answers
    // WAITQUEUE_ERR_NOBODY for a null queue, where park, push, wake and delete answer
    // WAITQUEUE_ERR_NULL_QUEUE.
    const Case cases[] = {
        {"park of 0 ns", 1, false, [](Waitqueue* q) { return QV_WaitqueuePark(q, 0, nullptr, nullptr, false); },
         WAITQUEUE_ERR_TIMEOUT_ARG},
        {"park of -1 ns", 0, false, [](Waitqueue* q) { return QV_WaitqueuePark(q, -1, nullptr, nullptr, true); },
         WAITQUEUE_ERR_TIMEOUT_ARG},
        {"park of INT64_MIN ns", 0, false,
         [](Waitqueue* q) { return QV_WaitqueuePark(q, INT64_MIN, nullptr, nullptr, false); },
         WAITQUEUE_ERR_TIMEOUT_ARG},
        {"park on a queue being deleted", 0, true,
         [](Waitqueue* q) { return QV_WaitqueuePark(q, WAITQUEUE_NO_TIMEOUT, nullptr, nullptr, false); },
         WAITQUEUE_ERR_DELETING},
        {"timed park on a queue being deleted", 0, true,
         [](Waitqueue* q) { return QV_WaitqueuePark(q, MS, Accept, nullptr, false); }, WAITQUEUE_ERR_DELETING},
        {"push on a queue being deleted", 0, true, [](Waitqueue* q) { return PushLocked(q, nullptr, false); },
         WAITQUEUE_ERR_DELETING},
        {"park refused", 2, false,
         [](Waitqueue* q) { return QV_WaitqueuePark(q, WAITQUEUE_NO_TIMEOUT, Refuse, nullptr, true); },
         WAITQUEUE_ERR_REFUSED},
        {"timed park refused", 1, false, [](Waitqueue* q) { return QV_WaitqueuePark(q, MS, Refuse, nullptr, false); },
         WAITQUEUE_ERR_REFUSED},
        {"push refused", 2, false, [](Waitqueue* q) { return PushLocked(q, Refuse, true); }, WAITQUEUE_ERR_REFUSED},
        {"wake one refused", 2, false, [](Waitqueue* q) { return QV_WaitqueueWakeOne(q, Refuse, nullptr); },
         WAITQUEUE_ERR_REFUSED},
        {"wake all refused", 3, false, [](Waitqueue* q) { return QV_WaitqueueWakeAll(q, Refuse, nullptr); },
         WAITQUEUE_ERR_REFUSED},
        {"wake preparation refused", 1, false,
         [](Waitqueue* q) { return QV_WaitqueueWakePreparation(q, Refuse, nullptr); }, WAITQUEUE_ERR_REFUSED},
        {"wake one on an empty queue", 0, false, [](Waitqueue* q) { return QV_WaitqueueWakeOne(q, Accept, nullptr); },
         WAITQUEUE_ERR_NOBODY},
        {"wake all on an empty queue", 0, false, [](Waitqueue* q) { return QV_WaitqueueWakeAll(q, nullptr, nullptr); },
         WAITQUEUE_ERR_NOBODY},
        {"wake preparation on an empty queue", 0, false,
         [](Waitqueue* q) { return QV_WaitqueueWakePreparation(q, Accept, nullptr); }, WAITQUEUE_ERR_NOBODY},
        {"wake preparation with a waiter", 1, false,
         [](Waitqueue* q) { return QV_WaitqueueWakePreparation(q, nullptr, nullptr); }, 0},
        {"callback check refusing", 1, false, [](Waitqueue*) { return QV_WaitqueueCallbackCheck(Refuse, nullptr); },
         WAITQUEUE_ERR_REFUSED},
        {"callback check accepting", 1, false, [](Waitqueue*) { return QV_WaitqueueCallbackCheck(Accept, nullptr); },
         0},
        {"callback check without a function", 0, false,
         [](Waitqueue*) { return QV_WaitqueueCallbackCheck(nullptr, nullptr); }, 0},
        {"park on no queue", 0, false,
         [](Waitqueue*) { return QV_WaitqueuePark(nullptr, MS, nullptr, nullptr, false); }, WAITQUEUE_ERR_NULL_QUEUE},
        {"push on no queue", 0, false,
         [](Waitqueue*) {
             // Starts as a non-null junk pointer, so the test can tell whether the push wrote null
             // to it.
             WaitqueueNode* node = reinterpret_cast<WaitqueueNode*>(1);
             uint32_t rc = QV_WaitqueuePush(nullptr, nullptr, nullptr, &node, false);
             // Folds two checks into one result: if the push left the junk pointer in place, the
             // row yields 0 and misses its expected code.
             return node == nullptr ? rc : 0u;
         },
         WAITQUEUE_ERR_NULL_QUEUE},
        {"wake one on no queue", 0, false, [](Waitqueue*) { return QV_WaitqueueWakeOne(nullptr, nullptr, nullptr); },
         WAITQUEUE_ERR_NULL_QUEUE},
        {"wake all on no queue", 0, false, [](Waitqueue*) { return QV_WaitqueueWakeAll(nullptr, nullptr, nullptr); },
         WAITQUEUE_ERR_NULL_QUEUE},
        {"wake preparation on no queue", 0, false,
         [](Waitqueue*) { return QV_WaitqueueWakePreparation(nullptr, nullptr, nullptr); }, WAITQUEUE_ERR_NOBODY},
        {"delete of no queue", 0, false, [](Waitqueue*) { return QV_WaitqueueDelete(nullptr); },
         WAITQUEUE_ERR_NULL_QUEUE},
        {"new of no queue", 0, false, [](Waitqueue*) { return QV_WaitqueueNew(nullptr); }, WAITQUEUE_ERR_NULL_ARG},
    };
    // Off a user thread even a valid park gives QV_SCHED_ERR_NOT_QVTHREAD, as the next test
    // checks, so the table runs inside one.
    OnUserThread([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Waitqueue queue;
            ASSERT_EQ(0u, QV_WaitqueueNew(&queue));
            for (int i = 0; i < c.queued; ++i) {
                // Alternates tail and head so that a change of order shows: three pushes, numbered
                // 0 to 2, give the list 1, 0, 2.
                ASSERT_EQ(0u, PushLocked(&queue, nullptr, i % 2 == 1));
            }
            if (c.deleting) {
                // Writes the mark straight into the counter, so the queue itself stays usable for
                // the comparison below. Rows that do this queue nobody, so storing 0 afterwards
                // restores the true count.
                queue.waitNum.store(WAITQUEUE_DELETING);
            }
            // Keeps the node addresses in list order, so an added, removed or moved waiter makes
            // the later comparison fail.
            std::vector<WaitqueueNode*> before = Nodes(&queue);
            int32_t waitNum = QV_WaitqueueGetWaitNum(&queue);

            EXPECT_EQ(c.expected, c.op(&queue));

            EXPECT_EQ(before, Nodes(&queue));
            EXPECT_EQ(waitNum, QV_WaitqueueGetWaitNum(&queue));
            // Some rows park with a valid time-out of 1 ms, so this also shows that a refused
            // timed park leaves no timer counted.
            EXPECT_EQ(0, queue.timerNum.load());
            ASSERT_EQ(0, pthread_mutex_trylock(&queue.lock)) << "left locked";
            pthread_mutex_unlock(&queue.lock);
            // The pushed records name this running thread: waking them readies nobody.
            if (c.deleting) {
                queue.waitNum.store(0);
            } else if (c.queued != 0) {
                EXPECT_EQ(0u, QV_WaitqueueWakeAll(&queue, nullptr, nullptr));
            }
            EXPECT_TRUE(WaitqueueRetire(&queue));
        }
    });
    EXPECT_EQ(0, QV_WaitqueueGetWaitNum(nullptr));
}

// A park off a user thread would hold the lock for a park that never happens.
TEST_F(WaitqueueTest, ParkOffAUserThreadIsRefusedWithTheLockFree)
{
    EXPECT_EQ(QV_SCHED_ERR_NOT_QVTHREAD, QV_WaitqueuePark(&queue_, WAITQUEUE_NO_TIMEOUT, nullptr, nullptr, false));
    EXPECT_EQ(QV_SCHED_ERR_NOT_QVTHREAD, QV_WaitqueuePark(&queue_, MS, nullptr, nullptr, false));
    EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&queue_));
    // pthread_mutex_trylock returns 0 only when it took the lock, so a lock left held by the
    // refused parks gives a non-zero result here.
    EXPECT_EQ(0, pthread_mutex_trylock(&queue_.lock));
    pthread_mutex_unlock(&queue_.lock);
}

TEST_F(WaitqueueTest, WakePreparationTakesNoLock)
{
    // With one waiter counted the preparation has to answer 0; on an empty queue it would answer
    // WAITQUEUE_ERR_NOBODY.
    ASSERT_EQ(0u, PushLocked(&queue_, nullptr, false));
    pthread_mutex_lock(&queue_.lock);
    std::atomic<uint32_t> result{0xffffffffu};
    // Asks from a second thread while this one holds the lock. If the call needed the lock,
    // `result` would keep its start value and the spin below would not succeed.
    std::thread asker([&] { result = QV_WaitqueueWakePreparation(&queue_, nullptr, nullptr); });
    SpinUntil("the preparation to answer while the lock is held", [&] { return result.load() != 0xffffffffu; });
    pthread_mutex_unlock(&queue_.lock);
    asker.join();
    EXPECT_EQ(0u, result.load());
    // Takes the pushed record off again, so that TearDown can retire the queue.
    EXPECT_EQ(0u, QV_WaitqueueWakeOne(&queue_, nullptr, nullptr));
}

TEST_F(WaitqueueTest, InsertionAtHeadAndTail)
{
    // The first waiter is the head and the tail whatever `atHead` says; then heads go first.
    const bool atHead[] = {true, false, true, false, false, true};
    // Push numbers in list order. The list grows as 0; 0 1; 2 0 1; 2 0 1 3; 2 0 1 3 4; and the
    // last push, at the head, gives 5 2 0 1 3 4.
    const std::vector<int> expected = {5, 2, 0, 1, 3, 4};
    std::vector<WaitqueueNode*> pushed;
    for (bool head : atHead) {
        WaitqueueNode* node = nullptr;
        ASSERT_EQ(0u, PushLocked(&queue_, nullptr, head, &node));
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(nullptr, node->thread); // pushed off a user thread
        EXPECT_EQ(nullptr, node->timer);
        EXPECT_EQ(nullptr, node->timedOut);
        pushed.push_back(node);
    }
    std::vector<WaitqueueNode*> order;
    for (int index : expected) {
        order.push_back(pushed[index]);
    }
    EXPECT_EQ(order, Nodes(&queue_));
    EXPECT_EQ(6, QV_WaitqueueGetWaitNum(&queue_));
    // WakeOne takes them from the head; the links stay whole after each.
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(0u, QV_WaitqueueWakeOne(&queue_, nullptr, nullptr));
        // After step i the first i + 1 nodes are gone, so at i = 5 the expected list is empty.
        // Woken nodes are compared by address only and not read again.
        EXPECT_EQ(std::vector<WaitqueueNode*>(order.begin() + i + 1, order.end()), Nodes(&queue_));
    }
    EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&queue_));
}

TEST_F(WaitqueueTest, AWaiterParkedAtTheHeadIsWokenFirst)
{
    std::atomic<int> order{0};
    Waiter a(schedule_, &queue_, WAITQUEUE_NO_TIMEOUT, false, &order, 1);
    // Each waiter must be in the list before the next starts, because threads on the schedule may
    // reach their parks in any order.
    WaitQueued(&queue_, 1);
    Waiter b(schedule_, &queue_, WAITQUEUE_NO_TIMEOUT, false, &order, 2);
    WaitQueued(&queue_, 2);
    // Goes in front of the two already queued, so the list becomes c, a, b.
    Waiter c(schedule_, &queue_, WAITQUEUE_NO_TIMEOUT, true, &order, 3);
    WaitQueued(&queue_, 3);
    std::vector<Waiter*> expected = {&c, &a, &b};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i]->Thread(), Nodes(&queue_).front()->thread);
        ASSERT_EQ(0u, QV_WaitqueueWakeOne(&queue_, nullptr, nullptr));
        // Waits for the woken thread to finish before the next wake, so the order of return
        // recorded in `order` matches the order of the wakes.
        EXPECT_EQ(0u, expected[i]->Result());
    }
    // c returns first with id 3: 0 * 10 + 3 = 3. Then a gives 1 * 10 + 1 = 11 and b gives 2 * 10 +
    // 2 = 22.
    EXPECT_EQ(3, c.Position());
    EXPECT_EQ(11, a.Position());
    EXPECT_EQ(22, b.Position());
}

TEST_F(WaitqueueTest, TimeOutEndsTheWaitAndGivesTheCountsBack)
{
    Waiter waiter(schedule_, &queue_, 2 * MS);
    EXPECT_EQ(WAITQUEUE_TIMED_OUT, waiter.Result());
    EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&queue_));
    // The waiter can return while the timer callback is still using the queue; the callback's drop
    // of `timerNum` comes last, so the list is read only after it.
    SpinUntil("the callback's last touch", [&] { return queue_.timerNum.load() == 0; });
    EXPECT_TRUE(Nodes(&queue_).empty());
    EXPECT_EQ(WAITQUEUE_ERR_NOBODY, QV_WaitqueueWakeOne(&queue_, nullptr, nullptr));
}

TEST_F(WaitqueueTest, TheLargestTimeOutIsNoTimeOut)
{
    Waiter waiter(schedule_, &queue_, WAITQUEUE_NO_TIMEOUT);
    WaitQueued(&queue_, 1);
    // The node may be read without the lock here because its waiter stays parked until the wake
    // further down.
    WaitqueueNode* node = Nodes(&queue_).front();
    EXPECT_EQ(nullptr, node->timer);
    EXPECT_EQ(nullptr, node->timedOut);
    EXPECT_EQ(0, queue_.timerNum.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(waiter.Done());
    ASSERT_EQ(0u, QV_WaitqueueWakeAll(&queue_, nullptr, nullptr));
    EXPECT_EQ(0u, waiter.Result());
}

// Every way a waiter leaves by a wake: result 0, and `timerNum` counts exactly the waiters that
// hold a timer (the wakers once took one off for every waiter, timer or not, and a waiter whose
// timer could not be made kept its count for ever).
TEST_F(WaitqueueTest, WakesCountTimersExactly)
{
    struct Case {
        const char* name;
        int64_t timeoutNs;
        bool timerFails;
        bool wakeAll;
        // Either 0 or 1: the expected `timerNum`, and also whether the node holds both a timer and
        // a `timedOut` pointer.
        int32_t timersWhileParked;
    };
    // 60 * 1000 * MS is 60 seconds, far longer than the test needs, so the wake comes before the
    // time-out. The 5 ms rows ask for a timer but are made to go without one.
    const Case cases[] = {
        {"untimed, woken by WakeOne", WAITQUEUE_NO_TIMEOUT, false, false, 0},
        {"untimed, woken by WakeAll", WAITQUEUE_NO_TIMEOUT, false, true, 0},
        {"timed, woken by WakeOne before its time-out", 60 * 1000 * MS, false, false, 1},
        {"timed, woken by WakeAll before its time-out", 60 * 1000 * MS, false, true, 1},
        {"timer not made, woken by WakeOne", 5 * MS, true, false, 0},
        {"timer not made, woken by WakeAll", 5 * MS, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the Waiter starts, because the park may make its timer as soon as
        // the thread runs.
        FailNextTimers(c.timerFails ? 1 : 0);
        Waiter waiter(schedule_, &queue_, c.timeoutNs);
        WaitQueued(&queue_, 1);
        WaitqueueNode* node = Nodes(&queue_).front();
        EXPECT_EQ(c.timersWhileParked, queue_.timerNum.load());
        EXPECT_EQ(c.timersWhileParked != 0, node->timer != nullptr);
        EXPECT_EQ(c.timersWhileParked != 0, node->timedOut != nullptr);
        if (c.timerFails) {
            // Past the time-out it would have had, it still waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(waiter.Done());
        }
        ASSERT_EQ(0u,
                  c.wakeAll ? QV_WaitqueueWakeAll(&queue_, nullptr, nullptr)
                            : QV_WaitqueueWakeOne(&queue_, nullptr, nullptr));
        // Read without spinning, unlike after a time-out: the waker has already taken the timer
        // off the count when it returns.
        EXPECT_EQ(0, queue_.timerNum.load());
        EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&queue_));
        EXPECT_EQ(0u, waiter.Result());
    }
    // Clears any failure still pending, so later tests get their timers.
    FailNextTimers(0);
}

namespace {

// A check that holds the waker (under the queue's lock) until the time-out of the timed waiter
// has fired, so the waker meets a node that belongs to its time-out callback.
struct HoldUntilFired {
    Waitqueue* queue;
    // Stays false if the time-out had already removed its node before the check ran, which tells
    // the test to try again.
    bool sawTimedNode = false;
};

// Runs inside the wake call with the queue's lock held, so it walks the list directly; Nodes would
// try to take the same lock again.
bool WaitForTimedNodeToFire(void* arg)
{
    auto* hold = static_cast<HoldUntilFired*>(arg);
    for (WaitqueueNode* node = hold->queue->head.next; node != nullptr; node = node->next) {
        if (node->timer != nullptr) {
            hold->sawTimedNode = true;
            SpinUntil("the time-out to fire", [&] { return TimerClaimed(node->timer); });
        }
    }
    // Accepts the wake, so the waker goes on to the list while the fired node is still in it.
    return false;
}

} // namespace

// A waker meets a waiter whose time-out has fired: the node is left to its callback (that
// waiter returns WAITQUEUE_TIMED_OUT) and the untimed waiters around it are woken.
TEST_F(WaitqueueTest, WakersLeaveFiredWaitersToTheirTimeOut)
{
    struct Case {
        const char* name;
        bool wakeAll;
        // With 1 the list is untimed, timed, untimed, so the waker has to step over a fired node
        // in the middle and still reach the last one.
        int untimedAround; // untimed waiters before and after the timed one
        uint32_t expected;
    };
    const Case cases[] = {
        {"WakeOne with the fired waiter alone", false, 0, WAITQUEUE_ERR_NOBODY},
        {"WakeAll skipping the fired waiter", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time-out could fire before the waker takes the lock; then the case is tried again.
        bool met = false;
        for (int attempt = 0; attempt < 10 && !met; ++attempt) {
            std::vector<std::unique_ptr<Waiter>> untimed;
            size_t queued = 0;
            auto addUntimed = [&] {
                for (int i = 0; i < c.untimedAround; ++i) {
                    untimed.push_back(std::make_unique<Waiter>(schedule_, &queue_, WAITQUEUE_NO_TIMEOUT));
                    // Counts the new waiter first, then waits for that list length: 1, then 2 for
                    // the timed one, then 3 when there is one untimed waiter on each side.
                    WaitQueued(&queue_, ++queued);
                }
            };
            addUntimed();
            Waiter timed(schedule_, &queue_, 20 * MS);
            WaitQueued(&queue_, ++queued);
            addUntimed();
            HoldUntilFired hold{&queue_};
            // The expected code holds even in an attempt where the time-out came first: WakeOne
            // then finds an empty queue, and WakeAll still wakes the untimed waiters.
            EXPECT_EQ(c.expected,
                      c.wakeAll ? QV_WaitqueueWakeAll(&queue_, WaitForTimedNodeToFire, &hold)
                                : QV_WaitqueueWakeOne(&queue_, WaitForTimedNodeToFire, &hold));
            for (auto& waiter : untimed) {
                EXPECT_EQ(0u, waiter->Result());
            }
            EXPECT_EQ(WAITQUEUE_TIMED_OUT, timed.Result());
            // Lets the callback finish before the next attempt reuses the same queue.
            SpinUntil("the callback's last touch", [&] { return queue_.timerNum.load() == 0; });
            EXPECT_EQ(0, QV_WaitqueueGetWaitNum(&queue_));
            met = hold.sawTimedNode;
        }
        EXPECT_TRUE(met) << "the time-out fired before the waker every time";
    }
}

// A time-out whose node holds no timer is reported and its node freed; its thread stays parked.
TEST_F(WaitqueueTest, TimeOutOfANodeWithoutTimerIsLoggedOnly)
{
    // Gets the parked thread's address, which the test needs to build the node and, at the end, to
    // wake the thread.
    std::atomic<QV_QVThread*> parked{nullptr};
    QVThreadTask sleeper(schedule_, [&] { ParkPublishing(&parked); });
    SpinUntil("the thread to park", [&] { return parked.load() != nullptr; });
    WaitqueueNode* node = nullptr;
    ASSERT_EQ(0u, PushLocked(&queue_, nullptr, false, &node));
    // A push off a user thread leaves `thread` null and makes no timer, so the parked thread is
    // filled in by hand to form a node with a thread but no timer.
    node->thread = parked.load();
    {
        LogCapture capture;
        // Called directly in place of a timer. The callback frees the node, so `node` must not be
        // used after this.
        QV_WaitqueueCallback(node);
        auto lines = capture.Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(LOG_LEVEL_ERROR, lines[0].level);
        EXPECT_EQ(WAITQUEUE_ERR_TIMER_PTR, lines[0].code);
        EXPECT_EQ("timer's ptr is wrong", lines[0].text);
        EXPECT_EQ("waitqueue.cpp", BaseName(lines[0].file));
    }
    EXPECT_TRUE(Nodes(&queue_).empty());
    EXPECT_EQ(QVTHREAD_PARKED, parked.load()->state.load());
    // The count stays with the queue's owner.
    EXPECT_EQ(1, QV_WaitqueueGetWaitNum(&queue_));
    // The node has gone but is still counted, so the count is cleared by hand; otherwise TearDown
    // could not retire the queue.
    queue_.waitNum.store(0);
    // Nothing else wakes the sleeper, and its task can end only once the thread has run on.
    EXPECT_EQ(0, QV_QVThreadReady(parked.load()));
}

TEST_F(WaitqueueTest, RetireRefusesWhileSomebodyWaits)
{
    ASSERT_EQ(0u, PushLocked(&queue_, nullptr, false));
    // A refusal leaves the queue in working order: the wake below still finds the waiter, and
    // TearDown then retires the same queue.
    EXPECT_FALSE(WaitqueueRetire(&queue_));
    EXPECT_EQ(1, QV_WaitqueueGetWaitNum(&queue_));
    ASSERT_EQ(0u, QV_WaitqueueWakeOne(&queue_, nullptr, nullptr));
}
