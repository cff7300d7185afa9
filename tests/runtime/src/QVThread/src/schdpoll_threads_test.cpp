// The poll layer and the monitor with real user threads: pipe ping-pong without lost wake-ups,
// notify and callback descriptors delivered by the monitor, the parked poller woken through its
// own netpoll wait, the monitor's thread, its pace and its stop.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/scheduler/core_internal.h"
#include "runtime/src/QVThread/src/schdpoll.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tests/platform/scheduler/trace_recorder.h"
#include "tests/runtime/src/QVThread/src/hand_records.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// Reads one byte, waiting through the poll layer while the pipe is empty; false at the end of
// the pipe or on a failure.
bool ReceiveByte(int fd, PollDesc* pd)
{
    for (;;) {
        char byte;
        ssize_t n = read(fd, &byte, 1);
        if (n == 1) {
            return true;
        }
        if (n == 0 || errno != EAGAIN || !QV_SchdpollWait(pd, SHCDPOLL_READ)) {
            ADD_FAILURE() << "read " << n << ", errno " << errno;
            return false;
        }
    }
}

void PingPong(uint32_t processors, int rounds)
{
    QV_Schedule* schedule = NewSchedule(processors);
    int there[2];
    int back[2];
    ASSERT_EQ(0, pipe2(there, O_NONBLOCK));
    ASSERT_EQ(0, pipe2(back, O_NONBLOCK));
    PollDesc* therePd;
    PollDesc* backPd;
    {
        ScopedCurrentSchedule current(schedule);
        therePd = QV_SchdpollAdd(there[0]);
        backPd = QV_SchdpollAdd(back[0]);
    }
    ASSERT_NE(nullptr, therePd);
    ASSERT_NE(nullptr, backPd);
    std::atomic<int> served{0};
    {
        // A side that fails closes its write end, so the other one does not wait for ever.
        QVThreadTask server(schedule, [&] {
            for (int i = 0; i < rounds && ReceiveByte(there[0], therePd) && write(back[1], "b", 1) == 1; ++i) {
                served.fetch_add(1);
            }
            close(back[1]);
        });
        QVThreadTask client(schedule, [&] {
            for (int i = 0; i < rounds && write(there[1], "t", 1) == 1 && ReceiveByte(back[0], backPd); ++i) {
            }
            close(there[1]);
        });
    }
    EXPECT_EQ(rounds, served.load());
    EXPECT_EQ(0, QV_SchdpollDel(schedule, there[0], therePd, 2));
    EXPECT_EQ(0, QV_SchdpollDel(schedule, back[0], backPd, 2));
    close(there[0]);
    close(back[0]);
    DeleteWhenEnded(schedule);
}

} // namespace

TEST(SchdpollThreads, PipePingPongLosesNoWakeUpOnOneProcessor)
{
    PingPong(1, 100000);
}

TEST(SchdpollThreads, PipePingPongLosesNoWakeUpOnFourProcessors)
{
    PingPong(4, 100000);
}

namespace {

struct Notified {
    int32_t fd;
    uint32_t events;
    void* arg;
    QV_QVThread* thread;
    uint32_t fromC;
};
std::mutex gNotifiedMutex;
std::vector<Notified> gNotified;

void Note(int32_t fd, uint32_t events, void* arg)
{
    QV_QVThread* self = QV_QVThreadSelf();
    std::lock_guard<std::mutex> guard(gNotifiedMutex);
    gNotified.push_back({fd, events, arg, self, self != nullptr ? self->fromC : 99});
}

size_t NotifiedCount()
{
    std::lock_guard<std::mutex> guard(gNotifiedMutex);
    return gNotified.size();
}

void Signal(int efd)
{
    uint64_t one = 1;
    ASSERT_EQ(8, write(efd, &one, sizeof(one)));
}

} // namespace

// Each event starts a user thread (marked as started from native code) that receives the
// record's descriptor, event mask and argument.
TEST(SchdpollThreads, NotifyStartsAUserThreadPerEvent)
{
    gNotified.clear();
    QV_Schedule* schedule = NewSchedule(2);
    int efd = eventfd(0, EFD_NONBLOCK);
    int arg = 0;
    PollDesc* pd = QV_SchdpollNotifyAdd(efd, EPOLLIN, Note, &arg);
    ASSERT_NE(nullptr, pd);
    Signal(efd);
    SpinUntil("the first notify thread", [] { return NotifiedCount() == 1; });
    Signal(efd);
    SpinUntil("the second notify thread", [] { return NotifiedCount() == 2; });
    // A poller that is no user thread starts it on the default schedule.
    PollNotifyRecord record{efd, 0, Note, &arg};
    EXPECT_EQ(0, QV_SchdpollNotifyCallback(efd, EPOLLIN, &record));
    SpinUntil("the notify thread of a poller without schedule", [] { return NotifiedCount() == 3; });
    EXPECT_EQ(0, QV_SchdpollNotifyDel(efd, pd));
    auto lines = Logged([&] { EXPECT_EQ(ENOENT, QV_NetpollDel(schedule->netpoll, efd)); }); // no longer registered
    EXPECT_EQ(1u, lines.size());
    {
        std::lock_guard<std::mutex> guard(gNotifiedMutex);
        for (const Notified& seen : gNotified) {
            EXPECT_EQ(efd, seen.fd);
            EXPECT_NE(0u, seen.events & EPOLLIN);
            EXPECT_EQ(&arg, seen.arg);
            EXPECT_NE(nullptr, seen.thread);
            EXPECT_EQ(1u, seen.fromC);
        }
    }
    close(efd);
    DeleteWhenEnded(schedule); // frees the descriptor with its record
}

namespace {
std::atomic<int> gCallbacks{0};
void CountCallback(int32_t, uint32_t, void*)
{
    gCallbacks.fetch_add(1);
}
} // namespace

TEST(SchdpollThreads, CallbackRegisteredFromAnotherScheduleGoesToTheDefaultOne)
{
    QV_Schedule* fallback = NewSchedule(1);
    QV_Schedule* other = NewSchedule(1);
    int efd = eventfd(0, EFD_NONBLOCK);
    PollDesc* pd = nullptr;
    {
        QVThreadTask task(other, [&] { pd = QV_SchdpollCallbackAdd(efd, EPOLLIN, CountCallback, nullptr, 1); });
    }
    ASSERT_NE(nullptr, pd);
    EXPECT_NE(nullptr, fallback->netpoll);
    EXPECT_EQ(nullptr, other->netpoll);
    Signal(efd);
    SpinUntil("the callback, from the monitor's poll", [] { return gCallbacks.load() == 1; });
    EXPECT_EQ(0, QV_SchdpollDel(fallback, efd, pd, 2));
    close(efd);
    DeleteWhenEnded(other);
    DeleteWhenEnded(fallback);
}

namespace {

// The monitor reads the manager's callbacks under the manager mutex.
void SetProcessorVisit(QV_ProcessorVisitFunc visit)
{
    pthread_mutex_lock(&QV_GScheduleManager.mutex);
    QV_GScheduleManager.processorVisit = visit;
    pthread_mutex_unlock(&QV_GScheduleManager.mutex);
}

std::atomic<int> gVisits{0};
void CountVisit(QV_Processor*, uint64_t)
{
    gVisits.fetch_add(1);
}

} // namespace

// The parked waiter is the schedule's poller: its own netpoll wait takes the readiness, and it
// readies itself. Meanwhile the monitor finds the poll lock taken and sleeps its 10 ms.
TEST(SchdpollThreads, ParkedWaiterPollsItselfWhileTheMonitorSleeps)
{
    QV_Schedule* schedule = NewSchedule(1);
    int efd = eventfd(0, EFD_NONBLOCK);
    PollDesc* pd;
    {
        ScopedCurrentSchedule current(schedule);
        pd = QV_SchdpollAdd(efd);
    }
    ASSERT_NE(nullptr, pd);
    std::atomic<QV_QVThread*> waiter{nullptr};
    bool ready = false;
    std::unique_ptr<TraceRecorder> trace;
    {
        QVThreadTask task(schedule, [&] {
            uint64_t count;
            while (read(efd, &count, sizeof(count)) > 0) {
            }
            waiter.store(QV_QVThreadSelf());
            pd->readWaiter.store(0);
            ready = QV_SchdpollWait(pd, SHCDPOLL_READ);
        });
        SpinUntil("the waiter to poll the netpoll itself", [&] {
            QV_QVThread* self = waiter.load();
            return self != nullptr && pd->readWaiter.load() == reinterpret_cast<uintptr_t>(self) &&
                schedule->poller.load() == self->host && self->host->grant.load() == QV_GRANT_POLLING;
        });
        SetProcessorVisit(CountVisit);
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int visits = gVisits.load();
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        SetProcessorVisit(nullptr);
        // About one cycle per 10 ms (each visits the one processor); a monitor spinning on the
        // taken lock would make thousands.
        EXPECT_LE(visits, 3 * elapsed.count() / 10 + 3);
        EXPECT_GE(visits, 2);
        trace = std::make_unique<TraceRecorder>();
        Signal(efd);
    }
    EXPECT_TRUE(ready);
    // Readied on its own OS thread (the event names the readying user thread).
    std::vector<TraceRecord> unblocks = trace->Events(TRACE_EV_THREAD_UNBLOCK);
    trace.reset();
    ASSERT_EQ(1u, unblocks.size());
    EXPECT_EQ(waiter.load(), unblocks[0].thread);
    EXPECT_EQ(0, QV_SchdpollDel(schedule, efd, pd, 2));
    close(efd);
    DeleteWhenEnded(schedule);
}

namespace {

int SchmonTasks()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == "schmon" ? 1 : 0;
    }
    closedir(dir);
    return count;
}

} // namespace

// The default schedule runs the monitor; deleting it joins the monitor and starts one on the
// next default schedule.
TEST(SchmonThreads, MonitorFollowsTheDefaultSchedule)
{
    // A joined thread can stay listed in /proc for a moment after the join returns.
    SpinUntil("no thread named schmon", [] { return SchmonTasks() == 0; });
    QV_Schedule* first = NewSchedule(1);
    SpinUntil("a thread named schmon", [] { return SchmonTasks() == 1; });
    QV_Schedule* second = NewSchedule(1);
    EXPECT_EQ(1, SchmonTasks());
    DeleteWhenEnded(first);
    EXPECT_EQ(second, QV_GScheduleManager.defaultSchedule);
    SpinUntil("the next default schedule's monitor", [] { return SchmonTasks() == 1; });
    DeleteWhenEnded(second);
    SpinUntil("the last monitor gone", [] { return SchmonTasks() == 0; });
}

// The monitor polls a schedule with the manager mutex released; deleting that schedule waits
// until it has left (ASan sees a use after free otherwise).
TEST(SchmonThreads, DeletingAScheduleTheMonitorPollsWaitsForIt)
{
    QV_Schedule* fallback = NewSchedule(1);
    for (int i = 0; i < 40; ++i) {
        QV_Schedule* polled = NewSchedule(1);
        {
            ScopedCurrentSchedule current(polled);
            ASSERT_EQ(0, QV_SchdpollInit());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 40)));
        DeleteWhenEnded(polled);
    }
    DeleteWhenEnded(fallback);
}

namespace {

std::atomic<int> gFailedWaits{0};
int FailingWait(int, struct epoll_event*, int, int)
{
    gFailedWaits.fetch_add(1);
    errno = EBADF;
    return -1;
}

} // namespace

// A poll that fails returns at once; the monitor sleeps its 10 ms after it instead of polling
// (and logging) again at once.
TEST(SchmonThreads, FailingPollIsFollowedByTheSleep)
{
    QV_NetpollFnUnregister();
    ASSERT_EQ(0, QV_NetpollFnRegister(epoll_create, epoll_ctl, FailingWait, close));
    LogCapture capture;
    QV_Schedule* schedule = NewSchedule(1);
    {
        ScopedCurrentSchedule current(schedule);
        ASSERT_EQ(0, QV_SchdpollInit());
    }
    SpinUntil("the monitor's first poll", [] { return gFailedWaits.load() > 0; });
    int before = gFailedWaits.load();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int polls = gFailedWaits.load() - before;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    DeleteWhenEnded(schedule);
    QV_NetpollFnUnregister();
    EXPECT_LE(polls, 3 * elapsed.count() / 10 + 3);
    std::vector<LogLine> lines = capture.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(static_cast<unsigned int>(EBADF), lines[0].code);
}
