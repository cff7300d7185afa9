// The timer thread: a deadline-ordered map under one mutex; a callback is claimed (pending ->
// firing) under that mutex, so QV_TimerTryStop and firing decide by one state change.
#include "platform/scheduler/timer.h"

#include <time.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/scheduler/scheduler.h"

namespace {

enum : uint32_t { TIMER_PENDING = 0, TIMER_FIRING = 1, TIMER_STOPPED = 2 };

using Clock = std::chrono::steady_clock;
using Queue = std::multimap<Clock::time_point, QV_Timer*>;

// The longest single wait of the timer thread: a far deadline is waited for in steps, since
// converting a deadline near the clock's end to the OS's time type could overflow it.
constexpr Clock::duration WAIT_STEP = std::chrono::hours(1);

} // namespace

struct QV_Timer {
    uint32_t state; // guarded by the timer mutex
    QV_TimerFunc func;
    void* arg;
    Queue::iterator position;
};

namespace {

struct TimerThread {
    std::mutex mutex;
    std::condition_variable changed;
    Queue queue;
    bool started = false;

    void StartLocked()
    {
        if (!started) {
            started = true;
            std::thread([this] { Run(); }).detach();
        }
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (queue.empty()) {
                changed.wait(lock);
                continue;
            }
            auto first = queue.begin();
            Clock::time_point deadline = first->first; // the node may go while waiting
            Clock::time_point now = Clock::now();
            if (deadline > now) {
                changed.wait_until(lock, deadline - now > WAIT_STEP ? now + WAIT_STEP : deadline);
                continue;
            }
            QV_Timer* timer = first->second;
            queue.erase(first);
            timer->state = TIMER_FIRING;
            QV_TimerFunc func = timer->func;
            void* arg = timer->arg;
            lock.unlock();
            func(arg); // the timer may be released from here on
            lock.lock();
        }
    }
};

std::atomic<int> gFailNext{0};

// Consumes one injected failure, if any is left.
bool InjectedFailure()
{
    int left = gFailNext.load();
    while (left > 0 && !gFailNext.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

TimerThread& Timers()
{
    static TimerThread* timers = new TimerThread(); // lives as long as its detached thread
    return *timers;
}

} // namespace

Clock::time_point Quorvel::Scheduler::TimerDeadline(Clock::time_point now, int64_t ns)
{
    if (ns <= 0) {
        return now;
    }
    Clock::duration left = Clock::time_point::max() - now;
    return std::chrono::nanoseconds(ns) >= left ? Clock::time_point::max() : now + std::chrono::nanoseconds(ns);
}

QV_SCHED_API QV_Timer* QV_TimerNew(int64_t ns, uint64_t period, QV_TimerFunc func, void* arg)
{
    if (func == nullptr || period != 0 || InjectedFailure()) {
        return nullptr;
    }
    auto* timer = new (std::nothrow) QV_Timer{TIMER_PENDING, func, arg, {}};
    if (timer == nullptr) {
        return nullptr;
    }
    Clock::time_point deadline = Quorvel::Scheduler::TimerDeadline(Clock::now(), ns);
    TimerThread& timers = Timers();
    std::lock_guard<std::mutex> guard(timers.mutex);
    timers.StartLocked();
    timer->position = timers.queue.emplace(deadline, timer);
    if (timer->position == timers.queue.begin()) {
        timers.changed.notify_one();
    }
    return timer;
}

void Quorvel::Scheduler::FailNextTimers(int count)
{
    gFailNext.store(count);
}

bool Quorvel::Scheduler::TimerClaimed(const QV_Timer* timer)
{
    TimerThread& timers = Timers();
    std::lock_guard<std::mutex> guard(timers.mutex);
    return timer->state == TIMER_FIRING;
}

QV_SCHED_API uint32_t QV_TimerTryStop(QV_Timer* timer)
{
    if (timer == nullptr) {
        return QV_TIMER_ERR_FIRING;
    }
    TimerThread& timers = Timers();
    std::lock_guard<std::mutex> guard(timers.mutex);
    if (timer->state == TIMER_PENDING) {
        timers.queue.erase(timer->position);
        timer->state = TIMER_STOPPED;
        return 0;
    }
    return timer->state == TIMER_STOPPED ? 0 : QV_TIMER_ERR_FIRING;
}

QV_SCHED_API void QV_TimerRelease(QV_Timer* timer)
{
    if (timer == nullptr) {
        return;
    }
    TimerThread& timers = Timers();
    {
        std::lock_guard<std::mutex> guard(timers.mutex);
        if (timer->state == TIMER_PENDING) {
            timers.queue.erase(timer->position);
        }
    }
    delete timer;
}

namespace {

struct SleepState {
    int64_t ns;
    QV_Timer* timer;
};

void SleepWake(void* arg)
{
    QV_QVThreadReady(static_cast<QV_QVThread*>(arg));
}

// Arms the timer only once the sleeper is parked, so its wake-up cannot come too early.
int SleepArm(void* arg, QV_QVThread* thread)
{
    auto* state = static_cast<SleepState*>(arg);
    state->timer = QV_TimerNew(state->ns, 0, SleepWake, thread);
    return state->timer == nullptr ? -1 : 0;
}

} // namespace

QV_SCHED_API int QV_TimerSleep(int64_t ns)
{
    if (ns <= 0) {
        return 0;
    }
    if (QV_QVThreadSelf() == nullptr) {
        // In steps that every time_t holds (32-bit on armhf).
        constexpr int64_t STEP_SECONDS = INT32_MAX;
        int64_t seconds = ns / 1000000000;
        long rest = static_cast<long>(ns % 1000000000);
        do {
            int64_t step = seconds < STEP_SECONDS ? seconds : STEP_SECONDS;
            seconds -= step;
            struct timespec request = {static_cast<time_t>(step), rest};
            rest = 0;
            while (nanosleep(&request, &request) != 0 && errno == EINTR) {
            }
        } while (seconds > 0);
        return 0;
    }
    SleepState state{ns, nullptr};
    QV_QVThreadPark(SleepArm, TRACE_EV_BLOCK_SLEEP, &state);
    QV_TimerRelease(state.timer);
    return 0;
}
