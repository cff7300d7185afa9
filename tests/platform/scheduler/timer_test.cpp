// Timers: firing, stopping, release, the stop-or-fire decision under stress, saturated deadlines.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "tests/platform/scheduler/qvthread_runner.h"

using Quorvel::Scheduler::Testing::SpinUntil;

namespace {

// Checks timer creation, stopping, release and deadline arithmetic against the real clock.
// CountFire is the callback in nearly all the tests: it bumps an atomic counter in the test's own
// frame or slot, so that counter has to outlive a timer that may still fire. SpinUntil waits on
// the counter, and the result of QV_TimerTryStop tells whether the callback was prevented (0) or
// already claimed (QV_TIMER_ERR_FIRING). Stopping does not replace releasing: a handle is released
// in both cases.
void CountFire(void* arg)
{
    static_cast<std::atomic<int>*>(arg)->fetch_add(1);
}

} // namespace

TEST(SchedulerTimer, FiresOnceAfterItsDelay)
{
    std::atomic<int> fired{0};
    // Read before the timer exists, so the time spent creating it can only lengthen the measured
    // span, never make it fall short of the 5 ms delay.
    uint64_t start = std::chrono::steady_clock::now().time_since_epoch().count();
    QV_Timer* timer = QV_TimerNew(5 * 1000 * 1000, 0, CountFire, &fired);
    ASSERT_NE(nullptr, timer);
    SpinUntil("the timer to fire", [&] { return fired.load() == 1; });
    uint64_t elapsed = std::chrono::steady_clock::now().time_since_epoch().count() - start;
    EXPECT_GE(elapsed, 5u * 1000 * 1000);
    // The callback has already counted here, so this result means the timer was claimed for
    // firing, not that its callback is still running.
    EXPECT_EQ(QV_TIMER_ERR_FIRING, QV_TimerTryStop(timer));
    QV_TimerRelease(timer);
    EXPECT_EQ(1, fired.load());
}

TEST(SchedulerTimer, StoppedTimerNeverFires)
{
    std::atomic<int> fired{0};
    QV_Timer* timer = QV_TimerNew(50 * 1000 * 1000, 0, CountFire, &fired);
    EXPECT_EQ(0u, QV_TimerTryStop(timer));
    // A repeated stop gives 0 again: the result describes the timer's fate, not whether this call
    // changed it.
    EXPECT_EQ(0u, QV_TimerTryStop(timer));
    QV_TimerRelease(timer);
    // A later timer fires, so the stopped one has had its time.
    std::atomic<int> later{0};
    // Created after the 50 ms timer and with a 60 ms delay, so its deadline lies at least 10 ms
    // beyond the stopped one's.
    QV_Timer* next = QV_TimerNew(60 * 1000 * 1000, 0, CountFire, &later);
    SpinUntil("the later timer to fire", [&] { return later.load() == 1; });
    QV_TimerRelease(next);
    EXPECT_EQ(0, fired.load());
}

TEST(SchedulerTimer, RefusesWhatItCannotRun)
{
    std::atomic<int> fired{0};
    EXPECT_EQ(nullptr, QV_TimerNew(1000, 0, nullptr, nullptr));
    // Callback and argument are valid here; the nonzero second argument alone causes the refusal.
    EXPECT_EQ(nullptr, QV_TimerNew(1000, 5, CountFire, &fired));
    EXPECT_EQ(QV_TIMER_ERR_FIRING, QV_TimerTryStop(nullptr));
    QV_TimerRelease(nullptr);
}

TEST(SchedulerTimer, ReleaseInsideItsOwnCallback)
{
    struct Self {
        QV_Timer* timer = nullptr;
        std::atomic<bool> ready{false};
        std::atomic<bool> done{false};
    } self;
    self.timer = QV_TimerNew(
        1000, 0,
        [](void* arg) {
            auto* s = static_cast<Self*>(arg);
            // With a delay of 1000 ns the callback can run before QV_TimerNew's result is stored
            // in self.timer, so it must wait for ready before reading the field.
            SpinUntil("the test to publish the timer", [&] { return s->ready.load(); });
            QV_TimerRelease(s->timer);
            // The last access to self from the callback. The test may leave its frame as soon as
            // it sees this, so nothing may touch s afterwards.
            s->done = true;
        },
        &self);
    self.ready = true;
    SpinUntil("the callback to release its own timer", [&] { return self.done.load(); });
}

// Stopping races firing: every timer is either stopped (0, callback never runs) or firing
// (0x100b0008, callback runs exactly once); never both, never another result.
TEST(SchedulerTimer, TryStopAgainstFiringUnderStress)
{
    constexpr int TIMERS = 3000;
    struct Slot {
        std::atomic<int> fired{0};
        QV_Timer* timer = nullptr;
        // Starts as neither 0 nor QV_TIMER_ERR_FIRING, so a slot that no stopper reached fails the
        // check below.
        uint32_t stopResult = 1;
    };
    // Sized once and never grown: the callbacks hold pointers to the fired counters inside the
    // slots.
    std::vector<Slot> slots(TIMERS);
    std::mt19937 random(7);
    for (int i = 0; i < TIMERS; ++i) {
        Slot& slot = slots[i];
        // Mostly near deadlines; some far ones are surely stopped, some immediate ones surely fire.
        int64_t delay = i % 10 == 0 ? int64_t{10} * 1000 * 1000 * 1000 : i % 10 == 1 ? 0 : int64_t(random() % 200000);
        slot.timer = QV_TimerNew(delay, 0, CountFire, &slot.fired);
        ASSERT_NE(nullptr, slot.timer);
    }
    std::vector<std::thread> stoppers;
    for (int part = 0; part < 4; ++part) {
        stoppers.emplace_back([&, part] {
            std::mt19937 jitter(part);
            // Each thread takes every fourth slot (part 1 gets 1, 5, 9 and so on), so no two write
            // the same stopResult and the joins make the results readable without a lock.
            for (int i = part; i < TIMERS; i += 4) {
                if (jitter() % 4 == 0) {
                    std::this_thread::yield();
                }
                slots[i].stopResult = QV_TimerTryStop(slots[i].timer);
            }
        });
    }
    for (auto& stopper : stoppers) {
        stopper.join();
    }
    int stopped = 0;
    for (auto& slot : slots) {
        ASSERT_TRUE(slot.stopResult == 0 || slot.stopResult == QV_TIMER_ERR_FIRING) << slot.stopResult;
        if (slot.stopResult == QV_TIMER_ERR_FIRING) {
            SpinUntil("the claimed callback to finish", [&] { return slot.fired.load() == 1; });
        } else {
            ++stopped;
        }
        QV_TimerRelease(slot.timer);
    }
    // Let every callback that could still come have its chance.
    std::atomic<int> last{0};
    QV_Timer* fence = QV_TimerNew(1000 * 1000, 0, CountFire, &last);
    SpinUntil("the fence timer to fire", [&] { return last.load() == 1; });
    QV_TimerRelease(fence);
    for (auto& slot : slots) {
        EXPECT_EQ(slot.stopResult == 0 ? 0 : 1, slot.fired.load());
    }
    // The slots with i % 10 == 0 have a 10 s delay and are stopped long before it, which alone
    // gives 3000 / 10 = 300.
    EXPECT_GE(stopped, TIMERS / 10);
}

TEST(SchedulerTimer, DeadlineSaturatesAtTheClocksEnd)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now{std::chrono::nanoseconds(5000)};
    // The longest delay that still fits after now. One less lands 1 ns before the clock's maximum,
    // room itself lands on it, and anything longer is clamped there.
    const int64_t room = (Clock::time_point::max() - now).count();
    struct Case {
        int64_t ns;
        Clock::time_point expected;
    };
    const Case cases[] = {
        {0, now},
        {-5, now},
        {INT64_MIN, now},
        {10, now + std::chrono::nanoseconds(10)},
        {room - 1, Clock::time_point::max() - std::chrono::nanoseconds(1)},
        {room, Clock::time_point::max()},
        {INT64_MAX, Clock::time_point::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Quorvel::Scheduler::TimerDeadline(now, c.ns)) << c.ns;
    }
    EXPECT_EQ(Clock::time_point::max(), Quorvel::Scheduler::TimerDeadline(Clock::now(), INT64_MAX));
}

// A wrapped deadline lay in the past and fired before every nearer timer.
TEST(SchedulerTimer, LongestTimerFiresAfterANearOne)
{
    std::atomic<int> far{0};
    std::atomic<int> near{0};
    QV_Timer* longest = QV_TimerNew(INT64_MAX, 0, CountFire, &far);
    QV_Timer* shortly = QV_TimerNew(10 * 1000 * 1000, 0, CountFire, &near);
    SpinUntil("the near timer to fire", [&] { return near.load() == 1; });
    EXPECT_EQ(0, far.load());
    // Besides checking the result, this keeps the callback from writing to far after the test's
    // frame is gone.
    EXPECT_EQ(0u, QV_TimerTryStop(longest));
    QV_TimerRelease(longest);
    QV_TimerRelease(shortly);
}

TEST(SchedulerTimer, InjectedFailuresAreConsumedOneByOne)
{
    std::atomic<int> fired{0};
    Quorvel::Scheduler::FailNextTimers(2);
    EXPECT_EQ(nullptr, QV_TimerNew(1000, 0, CountFire, &fired));
    EXPECT_EQ(nullptr, QV_TimerNew(1000, 0, CountFire, &fired));
    QV_Timer* timer = QV_TimerNew(1000, 0, CountFire, &fired);
    ASSERT_NE(nullptr, timer);
    SpinUntil("the timer to fire", [&] { return fired.load() == 1; });
    EXPECT_TRUE(Quorvel::Scheduler::TimerClaimed(timer));
    QV_TimerRelease(timer);
}

TEST(SchedulerTimer, SleepOfTheLongestTimeKeepsSleeping)
{
    QV_Schedule* schedule = Quorvel::Scheduler::Testing::NewSchedule(1);
    std::atomic<bool> returned{false};
    {
        Quorvel::Scheduler::Testing::QVThreadTask sleeper(schedule, [&] {
            QV_TimerSleep(INT64_MAX);
            returned = true;
        });
        ASSERT_NE(nullptr, sleeper.Thread());
        SpinUntil("the sleeper to park", [&] { return sleeper.Thread()->state.load() == QVTHREAD_PARKED; });
        // Gives a deadline that had wrapped into the past time to wake the sleeper before the
        // state is checked again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(returned.load());
        EXPECT_EQ(QVTHREAD_PARKED, sleeper.Thread()->state.load());
        // Woken early, the sleep ends and cancels its timer.
        EXPECT_EQ(0, QV_QVThreadReady(sleeper.Thread()));
    }
    // Read only after the block has destroyed the task, since the woken thread still has to leave
    // the sleep and set the flag.
    EXPECT_TRUE(returned.load());
    Quorvel::Scheduler::Testing::DeleteWhenEnded(schedule);
}
