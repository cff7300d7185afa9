// The system-call hand-off with the monitor running: real blocking calls on a one-processor
// schedule give the processor to a queued thread and return through the slow exit, a call cut
// by a signal keeps EINTR, a short call stays on the fast path, a spinning thread yields after a
// slice, and hand-offs racing fast exits never bind a processor twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/scheduler/core_internal.h"
#include "runtime/src/QVThread/src/basetime.h"
#include "runtime/src/QVThread/src/schmon.h"
#include "runtime/src/QVThread/src/syscall_common.h"
#include "runtime/src/QVThread/src/syscall_impl.h"
#include "runtime/src/QVThread/src/syscall_linux.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/platform/scheduler/trace_recorder.h"
#include "tests/runtime/src/QVThread/src/hand_records.h"

using namespace Quorvel::Scheduler::Testing;

namespace {

struct BlockingCase {
    const char* name;
    bool (*open)(int fds[2]);
    int (*call)(int fds[2]); // blocks until `release`, or for 500 ms
    void (*release)(int fds[2]);
    int expected;
};

bool OpenPipe(int fds[2])
{
    return pipe(fds) == 0;
}

bool OpenSockets(int fds[2])
{
    return socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0;
}

void SendByte(int fds[2])
{
    EXPECT_EQ(1, write(fds[1], "x", 1));
}

const BlockingCase BLOCKING_CASES[] = {
    {"read", OpenPipe,
     [](int fds[2]) {
         char byte = 0;
         int r = QV_SyscallRead(fds[0], &byte, 1);
         return r == 1 && byte == 'x' ? 1 : -100;
     },
     SendByte, 1},
    {"nanosleep", OpenPipe,
     [](int*) {
         timespec request = {0, 500'000'000};
         return QV_SyscallNanoSleep(&request, nullptr);
     },
     [](int*) {}, 0},
    {"poll", OpenPipe,
     [](int fds[2]) {
         pollfd wanted = {fds[0], POLLIN, 0};
         return QV_SyscallPoll(&wanted, 1, -1);
     },
     SendByte, 1},
    {"recv", OpenSockets,
     [](int fds[2]) {
         char byte = 0;
         int r = QV_SyscallRecv(fds[0], &byte, 1, 0);
         return r == 1 && byte == 'x' ? 1 : -100;
     },
     SendByte, 1},
};

// Records the successive values of a user thread's state word until `stop`; the watched thread
// waits for Finished before it goes on.
class StateSampler {
public:
    StateSampler(std::atomic<QV_QVThread*>& thread, std::atomic<bool>& stop)
        : sampler_([this, &thread, &stop] {
              QV_QVThread* watched = thread.load();
              for (bool last = false; !last;) {
                  last = stop.load();
                  uint32_t state = watched->state.load();
                  if (seen_.empty() || seen_.back() != state) {
                      seen_.push_back(state);
                      last_.store(state);
                  }
                  started_.store(true);
                  std::this_thread::yield();
              }
              finished_.store(true);
          })
    {
    }
    bool Finished() const { return finished_.load(); }
    uint32_t Last() const { return last_.load(); }
    ~StateSampler() { Join(); }
    void Join()
    {
        if (sampler_.joinable()) {
            sampler_.join();
        }
    }
    bool Started() const { return started_.load(); }
    const std::vector<uint32_t>& Seen() const { return seen_; }

private:
    std::vector<uint32_t> seen_;
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<uint32_t> last_{QVTHREAD_FREE};
    std::thread sampler_;
};

} // namespace

// A blocks in the call while B counts: the monitor hands A's processor to B once, and A comes
// back ready (queued), then running, with the call's result. B reaches preemption points only
// once the sampler has seen A ready.
TEST(SyscallHandOff, BlockingCallLendsTheProcessorToAQueuedThread)
{
    for (const BlockingCase& row : BLOCKING_CASES) {
        QV_Schedule* schedule = NewSchedule(1);
        int fds[2];
        ASSERT_TRUE(row.open(fds)) << row.name;
        std::atomic<QV_QVThread*> caller{nullptr};
        std::atomic<bool> go{false};
        std::atomic<bool> done{false};
        std::atomic<bool> stopCounting{false};
        std::atomic<uint64_t> counted{0};
        std::unique_ptr<QVThreadTask> counter;
        int result = -1;
        std::unique_ptr<StateSampler> sampler;
        std::atomic<StateSampler*> sampling{nullptr};
        QVThreadTask callerTask(schedule, [&] {
            counter = std::make_unique<QVThreadTask>(schedule, [&] {
                bool yielding = false;
                while (!stopCounting.load()) {
                    counted.fetch_add(1);
                    StateSampler* watching = sampling.load();
                    yielding = yielding || (watching != nullptr && watching->Last() == QVTHREAD_READY);
                    if (yielding) {
                        QV_QVThreadPreemptPoint();
                    }
                }
            });
            caller.store(QV_QVThreadSelf());
            SpinUntil("the sampler to start", [&] { return go.load(); });
            result = row.call(fds);
            done.store(true);
            SpinUntil("the sampler's last look", [&] { return sampler->Finished(); });
        });
        SpinUntil("the caller to run", [&] { return caller.load() != nullptr; });
        sampler = std::make_unique<StateSampler>(caller, done);
        sampling.store(sampler.get());
        SpinUntil("the sampler's first look", [&] { return sampler->Started(); });
        go.store(true);
        SpinUntil("the monitor's hand-off", [&] { return schedule->handoffCount.load() == 1; });
        uint64_t before = counted.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(uint32_t{QVTHREAD_SYSCALL}, caller.load()->state.load()) << row.name;
        EXPECT_GT(counted.load(), before) << row.name;
        row.release(fds);
        callerTask.Wait();
        sampler->Join();
        stopCounting.store(true);
        counter->Wait();
        counter.reset();
        EXPECT_EQ(row.expected, result) << row.name;
        EXPECT_EQ((std::vector<uint32_t>{QVTHREAD_RUNNING, QVTHREAD_SYSCALL, QVTHREAD_READY, QVTHREAD_RUNNING}),
                  sampler->Seen())
            << row.name;
        EXPECT_EQ(1u, schedule->handoffCount.load()) << row.name;
        close(fds[0]);
        close(fds[1]);
        DeleteWhenEnded(schedule);
    }
}

namespace {

void NoRestart(int) {}

} // namespace

// The slow exit (and every trace event on the way, here one that changes errno) leaves the
// call's EINTR in place.
TEST(SyscallHandOff, CallCutBySignalKeepsEintrThroughTheSlowExit)
{
    struct sigaction action = {};
    action.sa_handler = NoRestart; // no SA_RESTART
    struct sigaction previous;
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
    TraceRecorder trace(true);
    QV_Schedule* schedule = NewSchedule(1);
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::atomic<bool> stopCounting{false};
    std::atomic<bool> calling{false};
    pthread_t callerThread{};
    std::unique_ptr<QVThreadTask> counter;
    int result = 0;
    int error = 0;
    QVThreadTask callerTask(schedule, [&] {
        counter = std::make_unique<QVThreadTask>(schedule, [&] {
            while (!stopCounting.load()) {
                QV_QVThreadPreemptPoint();
            }
        });
        callerThread = pthread_self();
        calling.store(true);
        char byte;
        result = QV_SyscallRead(fds[0], &byte, 1);
        error = errno;
    });
    SpinUntil("the hand-off of the reading thread's processor",
              [&] { return calling.load() && schedule->handoffCount.load() == 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // well inside read
    pthread_kill(callerThread, SIGUSR1);
    callerTask.Wait();
    stopCounting.store(true);
    counter->Wait();
    counter.reset();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(-1, result);
    EXPECT_EQ(EINTR, error);
    close(fds[0]);
    close(fds[1]);
    DeleteWhenEnded(schedule);
}

TEST(SyscallHandOff, ShortCallKeepsItsProcessor)
{
    QV_Schedule* schedule = NewSchedule(1);
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    ASSERT_EQ(1, write(fds[1], "x", 1));
    uint64_t id = 0;
    std::vector<TraceRecord> events;
    {
        QVThreadTask task(schedule, [&] {
            QV_QVThread* self = QV_QVThreadSelf();
            QV_Thread* host = self->host;
            QV_Processor* processor = host->processor.load();
            id = self->id;
            {
                TraceRecorder trace;
                char byte;
                EXPECT_EQ(1, QV_SyscallRead(fds[0], &byte, 1));
                events = trace.Events();
            }
            EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, self->state.load());
            EXPECT_EQ(processor, host->processor.load());
            EXPECT_EQ(host, processor->thread.load());
            EXPECT_EQ(uint32_t{PROCESSOR_RUNNING}, processor->state.load());
            EXPECT_EQ(processor, host->syscallProcessor);
            // Nothing to take back: a running processor, or none.
            EXPECT_FALSE(QV_SyscallFastExit(processor));
            EXPECT_FALSE(QV_SyscallFastExit(nullptr));
        });
    }
    std::vector<TraceRecord> expected = {{TRACE_EV_SYSCALL_ENTER, 10, nullptr, {}},
                                         {TRACE_EV_SYSCALL_EXIT, -1, nullptr, {id}},
                                         {TRACE_EV_THREAD_RUN, -1, nullptr, {id}}};
    EXPECT_EQ(expected, events);
    EXPECT_EQ(0u, schedule->handoffCount.load());
    close(fds[0]);
    close(fds[1]);
    DeleteWhenEnded(schedule);
}

// The monitor's checks driven by hand with a given time (no monitor thread): a processor in a
// system call with a thread queued is handed off once after 10 ms, and the binding's new tick
// starts a fresh slice for the thread that got it (1 s: nothing else is queued then).
TEST(SyscallHandOff, HandOffHappensOnceAndTheNextThreadStartsAFreshSlice)
{
    constexpr uint64_t MS = 1'000'000;
    Quorvel::Scheduler::SetMonitorAutoStart(false);
    QV_Schedule* schedule = NewSchedule(1);
    Quorvel::Scheduler::SetMonitorAutoStart(true);
    QV_Processor* processor = schedule->processors[0];
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::atomic<QV_QVThread*> next{nullptr};
    std::atomic<bool> mayYield{false};
    std::unique_ptr<QVThreadTask> queued;
    QVThreadTask caller(schedule, [&] {
        queued = std::make_unique<QVThreadTask>(schedule, [&] {
            next.store(QV_QVThreadSelf());
            SpinUntil("the go-ahead to yield", [&] { return mayYield.load(); });
            while (next.load() != nullptr) {
                QV_QVThreadPreemptPoint();
            }
        });
        char byte;
        EXPECT_EQ(1, QV_SyscallRead(fds[0], &byte, 1));
        next.store(nullptr);
    });
    SpinUntil("the read to enter", [&] { return processor->state.load() == PROCESSOR_SYSCALL; });
    ScopedCurrentSchedule monitorSchedule(schedule);
    uint64_t t0 = 1000 * MS;
    QV_SchmonProcessorPreemptCheck(processor, t0, schedule); // first look
    QV_SchmonProcessorPreemptCheck(processor, t0 + 10 * MS, schedule);
    EXPECT_EQ(0u, schedule->handoffCount.load());
    QV_SchmonProcessorPreemptCheck(processor, t0 + 10 * MS + 1, schedule);
    EXPECT_EQ(1u, schedule->handoffCount.load());
    SpinUntil("the queued thread to run", [&] { return next.load() != nullptr; });
    QV_QVThread* running = next.load();
    EXPECT_EQ(running->host, processor->thread.load());
    uint64_t t1 = t0 + 20 * MS;
    QV_SchmonProcessorPreemptCheck(processor, t1, schedule); // the tick moved: a fresh slice
    QV_SchmonProcessorPreemptCheck(processor, t1 + 1000 * MS, schedule);
    EXPECT_EQ(0, running->preempt.load());
    QV_SchmonProcessorPreemptCheck(processor, t1 + 1000 * MS + 1, schedule);
    EXPECT_EQ(-1, running->preempt.load());
    EXPECT_EQ(1u, schedule->handoffCount.load());
    // The caller comes back through the slow exit and waits for the processor the preempted
    // thread gives up at its next preemption point.
    ASSERT_EQ(1, write(fds[1], "x", 1));
    SpinUntil("the slow exit to queue the caller", [&] { return schedule->globalRunqCount.load() == 1; });
    mayYield.store(true);
    caller.Wait();
    queued->Wait();
    queued.reset();
    close(fds[0]);
    close(fds[1]);
    DeleteWhenEnded(schedule);
}

// The monitor's first look at the processor starts the slice; with a thread queued it ends
// after 10 ms, well before the 1 s of an idle schedule.
TEST(SyscallHandOff, SpinningThreadYieldsAfterOneSlice)
{
    QV_Schedule* schedule = NewSchedule(1);
    std::atomic<uint64_t> queuedRan{0};
    uint64_t start = 0;
    std::unique_ptr<QVThreadTask> queued;
    {
        QVThreadTask spinner(schedule, [&] {
            start = QV_CurrentNanotimeGet();
            queued = std::make_unique<QVThreadTask>(schedule, [&] { queuedRan.store(QV_CurrentNanotimeGet()); });
            while (queuedRan.load() == 0) {
                QV_QVThreadPreemptPoint();
            }
        });
    }
    queued->Wait();
    queued.reset();
    uint64_t waited = queuedRan.load() - start;
    EXPECT_GE(waited, 9'000'000u);
    EXPECT_LT(waited, 900'000'000u);
    DeleteWhenEnded(schedule);
}

// The real monitor and a racer take processors from threads in short system calls; the racer
// hands off as the monitor does, the moment it sees state 3, and then finds the processor
// bound to nobody. Each thread, whenever it runs again, finds the processor it holds bound to
// itself alone.
TEST(SyscallHandOff, HandOffsRacingFastExitsNeverShareAProcessor)
{
    constexpr int THREADS = 6;
    constexpr int CALLS = 20000;
    QV_Schedule* schedule = NewSchedule(2);
    int zero = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    std::atomic<int> running{THREADS};
    std::atomic<int> broken{0};
    std::atomic<int> handoffs{0};
    std::thread racer([&] {
        while (running.load() > 0) {
            for (uint32_t i = 0; i < schedule->processorNum; ++i) {
                QV_Processor* processor = schedule->processors[i];
                uint32_t inSyscall = PROCESSOR_SYSCALL;
                if (processor->state.compare_exchange_strong(inSyscall, PROCESSOR_RUNNING)) {
                    if (processor->thread.load() != nullptr) {
                        broken.fetch_add(1);
                    }
                    QV_ThreadAllocBindProcessor(processor, 0);
                    handoffs.fetch_add(1);
                }
            }
        }
    });
    std::vector<std::unique_ptr<QVThreadTask>> tasks;
    for (int t = 0; t < THREADS; ++t) {
        tasks.push_back(std::make_unique<QVThreadTask>(schedule, [&] {
            QV_QVThread* self = QV_QVThreadSelf();
            for (int i = 0; i < CALLS; ++i) {
                char byte;
                if (QV_SyscallRead(zero, &byte, 1) != 1) {
                    broken.fetch_add(1);
                }
                QV_Processor* held = self->host->processor.load();
                if (held == nullptr || held->thread.load() != self->host || held->state.load() != PROCESSOR_RUNNING ||
                    self->state.load() != QVTHREAD_RUNNING) {
                    broken.fetch_add(1);
                }
                if (i % 64 == 0) {
                    QV_QVThreadPreemptPoint();
                }
            }
            running.fetch_sub(1);
        }));
    }
    SpinUntil("every thread's calls", [&] { return running.load() == 0 || broken.load() != 0; });
    if (broken.load() != 0) {
        // A processor bound twice wedges the schedule: it cannot be torn down.
        ADD_FAILURE() << "a processor was bound to two OS threads";
        std::abort();
    }
    tasks.clear();
    racer.join();
    EXPECT_GT(handoffs.load(), 0);
    close(zero);
    DeleteWhenEnded(schedule);
}
