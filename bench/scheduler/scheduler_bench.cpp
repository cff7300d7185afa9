// The scheduler pieces against plain OS-thread code, side by side in one run:
// - wake-up latency: an eventfd write until the user thread parked on it in QV_SchdpollWait
//   runs again, against an OS thread blocked in epoll_wait on an eventfd (p50, p99 in us); also
//   with parked polling off, when the monitor's netpoll wait relays the readiness;
// - QV_SyscallRead of one byte from /dev/zero on a user thread, against read;
// - a park/wake round trip through wait queues between two user threads, against a futex
//   ping-pong of two OS threads; WakeAll of 1000 parked waiters, against a condition variable's
//   broadcast to 1000 OS threads.
// The benchmark thread itself is user thread 1 of a two-processor schedule.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/scheduler/core_internal.h"
#include "runtime/src/QVThread/src/schdpoll.h"
#include "runtime/src/QVThread/src/syscall_common.h"
#include "runtime/src/QVThread/src/waitqueue.h"

namespace {

using Clock = std::chrono::steady_clock;

QV_Schedule* gSchedule = nullptr;

// Lets the waiter settle into its blocking call before the next write.
void Settle()
{
    auto until = Clock::now() + std::chrono::microseconds(50);
    while (Clock::now() < until) {
    }
}

void Signal(int efd)
{
    uint64_t one = 1;
    if (write(efd, &one, sizeof(one)) != sizeof(one)) {
        std::abort();
    }
}

void Drain(int efd)
{
    uint64_t count;
    while (read(efd, &count, sizeof(count)) > 0) {
    }
}

// Shared by the two waiters: when the write went out, when the waiter ran, whether it waits.
struct Round {
    std::atomic<int64_t> woke{0};
    std::atomic<bool> waiting{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    int efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~Round() { close(efd); }
};

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void Report(benchmark::State& state, std::vector<double>& latencies)
{
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) {
        return;
    }
    state.counters["p50_us"] = latencies[latencies.size() / 2] * 1e6;
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100] * 1e6;
}

// Writes, waits until the waiter has run, records the latency, waits until it waits again.
template <typename Waiting>
void Measure(benchmark::State& state, Round& round, Waiting waiting)
{
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        while (!waiting()) {
        }
        Settle();
        round.woke.store(0);
        int64_t sent = Now();
        Signal(round.efd);
        int64_t woke;
        while ((woke = round.woke.load()) == 0) {
        }
        double seconds = static_cast<double>(woke - sent) * 1e-9;
        state.SetIterationTime(seconds);
        latencies.push_back(seconds);
    }
    Report(state, latencies);
}

void* UserWaiter(void* arg)
{
    Round* round = *static_cast<Round**>(arg);
    PollDesc* pd = QV_SchdpollAdd(round->efd);
    round->waiting.store(true);
    while (!round->stop.load()) {
        Drain(round->efd);
        pd->readWaiter.store(SCHDPOLL_WAITER_NONE);
        QV_SchdpollWait(pd, SHCDPOLL_READ);
        round->woke.store(Now());
    }
    QV_SchdpollDel(gSchedule, round->efd, pd, 2);
    round->ended.store(true);
    return nullptr;
}

void WakeUpUserThread(benchmark::State& state)
{
    Round round;
    Round* handed = &round;
    QV_QVThread* waiter = QV_QVThreadNew(gSchedule, nullptr, UserWaiter, &handed, sizeof(handed), 0);
    if (waiter == nullptr) {
        state.SkipWithError("no user thread");
        return;
    }
    while (!round.waiting.load()) {
    }
    Measure(state, round, [&] { return waiter->state.load() == QVTHREAD_PARKED; });
    round.stop.store(true);
    Signal(round.efd);
    while (!round.ended.load()) {
        Signal(round.efd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
void BM_WakeUp_UserThreadInSchdpollWait(benchmark::State& state)
{
    WakeUpUserThread(state);
}
BENCHMARK(BM_WakeUp_UserThreadInSchdpollWait)->UseManualTime()->Iterations(20000);

void BM_WakeUp_UserThreadRelayedByTheMonitor(benchmark::State& state)
{
    Quorvel::Scheduler::SetParkedPolling(false);
    WakeUpUserThread(state);
    Quorvel::Scheduler::SetParkedPolling(true);
}
BENCHMARK(BM_WakeUp_UserThreadRelayedByTheMonitor)->UseManualTime()->Iterations(5000);

void BM_WakeUp_OsThreadInEpollWait(benchmark::State& state)
{
    Round round;
    std::thread waiter([&] {
        int epfd = epoll_create1(EPOLL_CLOEXEC);
        epoll_event event = {};
        event.events = EPOLLIN | EPOLLET;
        epoll_ctl(epfd, EPOLL_CTL_ADD, round.efd, &event);
        while (!round.stop.load()) {
            Drain(round.efd);
            round.waiting.store(true);
            epoll_event ready[4];
            if (epoll_wait(epfd, ready, 4, -1) > 0) {
                round.waiting.store(false);
                round.woke.store(Now());
            }
        }
        close(epfd);
    });
    Measure(state, round, [&] { return round.waiting.load(); });
    round.stop.store(true);
    Signal(round.efd);
    waiter.join();
}
BENCHMARK(BM_WakeUp_OsThreadInEpollWait)->UseManualTime()->Iterations(20000);

int gZero = -1;

void BM_ReadOneByte_QV_SyscallRead(benchmark::State& state)
{
    char byte;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QV_SyscallRead(gZero, &byte, 1));
    }
}
BENCHMARK(BM_ReadOneByte_QV_SyscallRead);

void BM_ReadOneByte_read(benchmark::State& state)
{
    char byte;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(gZero, &byte, 1));
    }
}
BENCHMARK(BM_ReadOneByte_read);

// Two user threads hand a turn back and forth; whoever waits for it parks on its own queue
// (refused when the turn is already its own, so no wake is lost).
struct QueueTurns {
    Waitqueue queues[2];
    std::atomic<int> turn{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    QueueTurns()
    {
        QV_WaitqueueNew(&queues[0]);
        QV_WaitqueueNew(&queues[1]);
    }
    struct Check {
        QueueTurns* turns;
        int self;
    };
    static bool Mine(void* arg)
    {
        auto* check = static_cast<Check*>(arg);
        return check->turns->turn.load() == check->self || check->turns->stop.load();
    }
    void Pass(int to)
    {
        turn.store(to);
        QV_WaitqueueWakeOne(&queues[to], nullptr, nullptr);
    }
    void Await(int self)
    {
        Check check{this, self};
        while (turn.load() != self && !stop.load()) {
            QV_WaitqueuePark(&queues[self], WAITQUEUE_NO_TIMEOUT, Mine, &check, false);
        }
    }
};

void* QueuePartner(void* arg)
{
    QueueTurns* turns = *static_cast<QueueTurns**>(arg);
    for (;;) {
        turns->Await(1);
        if (turns->stop.load()) {
            break;
        }
        turns->Pass(0);
    }
    turns->ended.store(true);
    return nullptr;
}

void RoundTripOnWaitqueues(benchmark::State& state)
{
    QueueTurns turns;
    QueueTurns* handed = &turns;
    if (QV_QVThreadNew(gSchedule, nullptr, QueuePartner, &handed, sizeof(handed), 0) == nullptr) {
        state.SkipWithError("no user thread");
        return;
    }
    for (auto _ : state) {
        turns.Pass(1);
        turns.Await(0);
    }
    turns.stop.store(true);
    while (!turns.ended.load()) {
        QV_WaitqueueWakeAll(&turns.queues[1], nullptr, nullptr);
        QVThreadTryResched();
    }
}
void BM_RoundTrip_WaitqueueUserThreads(benchmark::State& state)
{
    RoundTripOnWaitqueues(state);
}
BENCHMARK(BM_RoundTrip_WaitqueueUserThreads)->Iterations(200000);

// The same without a parked poller: a parked thread that waits in the schedule's netpoll is
// granted through the wake-up eventfd instead of its futex word.
void BM_RoundTrip_WaitqueueUserThreadsNoParkedPoller(benchmark::State& state)
{
    Quorvel::Scheduler::SetParkedPolling(false);
    RoundTripOnWaitqueues(state);
    Quorvel::Scheduler::SetParkedPolling(true);
}
BENCHMARK(BM_RoundTrip_WaitqueueUserThreadsNoParkedPoller)->Iterations(200000);

long Futex(std::atomic<int>* word, int op, int value)
{
    return syscall(SYS_futex, reinterpret_cast<int*>(word), op, value, nullptr, nullptr, 0);
}

// The peer: the same hand-over on one futex word between two OS threads.
void BM_RoundTrip_FutexOsThreads(benchmark::State& state)
{
    std::atomic<int> turn{0};
    std::atomic<bool> stop{false};
    auto pass = [&](int to) {
        turn.store(to);
        Futex(&turn, FUTEX_WAKE_PRIVATE, 1);
    };
    auto await = [&](int self) {
        int seen;
        while ((seen = turn.load()) != self && !stop.load()) {
            Futex(&turn, FUTEX_WAIT_PRIVATE, seen);
        }
    };
    std::thread partner([&] {
        for (;;) {
            await(1);
            if (stop.load()) {
                break;
            }
            pass(0);
        }
    });
    for (auto _ : state) {
        pass(1);
        await(0);
    }
    stop.store(true);
    pass(1);
    partner.join();
}
BENCHMARK(BM_RoundTrip_FutexOsThreads)->Iterations(200000);

constexpr int WAKE_ALL_WAITERS = 1000;

struct Herd {
    Waitqueue queue;
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    Herd() { QV_WaitqueueNew(&queue); }
    static bool Stopping(void* arg) { return static_cast<Herd*>(arg)->stop.load(); }
};

void* HerdMember(void* arg)
{
    Herd* herd = *static_cast<Herd**>(arg);
    while (!herd->stop.load()) {
        QV_WaitqueuePark(&herd->queue, WAITQUEUE_NO_TIMEOUT, Herd::Stopping, herd, false);
    }
    herd->ended.fetch_add(1);
    return nullptr;
}

// Times WakeAll alone, each time with every waiter parked again.
void BM_WakeAll_Waitqueue1000(benchmark::State& state)
{
    Herd herd;
    Herd* handed = &herd;
    for (int i = 0; i < WAKE_ALL_WAITERS; ++i) {
        if (QV_QVThreadNew(gSchedule, nullptr, HerdMember, &handed, sizeof(handed), 0) == nullptr) {
            state.SkipWithError("no user thread");
            return;
        }
    }
    for (auto _ : state) {
        while (QV_WaitqueueGetWaitNum(&herd.queue) != WAKE_ALL_WAITERS) {
            QVThreadTryResched();
        }
        auto start = Clock::now();
        QV_WaitqueueWakeAll(&herd.queue, nullptr, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    herd.stop.store(true);
    while (herd.ended.load() != WAKE_ALL_WAITERS) {
        QV_WaitqueueWakeAll(&herd.queue, nullptr, nullptr);
        QVThreadTryResched();
    }
}
BENCHMARK(BM_WakeAll_Waitqueue1000)->UseManualTime()->Iterations(200);

// The peer: a condition variable's broadcast to 1000 OS threads waiting on it.
void BM_WakeAll_CondBroadcast1000(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable condition;
    int waiting = 0;
    uint64_t generation = 0;
    bool stop = false;
    std::vector<std::thread> herd;
    for (int i = 0; i < WAKE_ALL_WAITERS; ++i) {
        herd.emplace_back([&] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!stop) {
                uint64_t seen = generation;
                ++waiting;
                condition.wait(lock, [&] { return generation != seen || stop; });
            }
        });
    }
    for (auto _ : state) {
        for (;;) {
            std::lock_guard<std::mutex> lock(mutex);
            if (waiting == WAKE_ALL_WAITERS) {
                waiting = 0;
                ++generation;
                break;
            }
        }
        auto start = Clock::now();
        condition.notify_all();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    condition.notify_all();
    for (auto& thread : herd) {
        thread.join();
    }
}
BENCHMARK(BM_WakeAll_CondBroadcast1000)->UseManualTime()->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    gZero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    QV_ScheduleAttr attr{};
    ScheduleAttrInitWithParams(&attr, false, true, QV_ConcurrencyParam{0, 0, 2});
    gSchedule = QV_ScheduleNew(0, &attr);
    if (gSchedule == nullptr || QV_QVThreadSelf() == nullptr) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QV_ScheduleBootThreadDetach();
    while (QV_ScheduleDelete(gSchedule) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(gZero);
    return 0;
}
