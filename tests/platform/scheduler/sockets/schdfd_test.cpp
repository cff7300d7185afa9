// The fd layer on user threads over non-blocking socket pairs (and an eventfd): a close wakes a
// parked receive and its number starts afresh, a failed registration leaves no descriptor open,
// time-outs racing with readiness lose nothing, readiness that came before a wait ends it at
// once, and the direction locks exclude, park and end at a close.
#include <dirent.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/scheduler/sockets/schdfd.h"
#include "platform/scheduler/sockets/sock_layer.h"
#include "platform/scheduler/timer.h"
#include "tests/platform/scheduler/qvthread_runner.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

using Clock = std::chrono::steady_clock;

QV_Schedule* Schedule()
{
    static QV_Schedule* schedule = NewSchedule(2);
    return schedule;
}

// A non-blocking pair; [0] is registered and in the netpoll (on a user thread) for the tests.
struct Pair {
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0); }
    int fds[2] = {-1, -1};
};

void Register(int fd)
{
    QVThreadTask task(Schedule(), [fd] { EXPECT_EQ(QV_SchdfdRegisterAndNetpollAdd(fd), 0); });
}

int Receive(int fd, uint64_t timeout, int* error)
{
    char byte = 0;
    return QV_SockRecvGeneral(fd, &byte, 1, 0, error, timeout);
}

int OpenDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count - 1; // the directory's own
}

TEST(Schdfd, CloseWakesAParkedReceiveAndTheNumberStartsAfresh)
{
    Pair pair;
    int fd = pair.fds[0];
    Register(fd);
    int received = 1;
    int error = 0;
    QVThreadTask receiver(Schedule(), [&] { received = Receive(fd, SOCK_TIMEOUT_NONE, &error); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // parked by then (either way it ends closed)
    QVThreadTask closer(Schedule(), [&] {
        EXPECT_EQ(QV_SchdfdClose(fd), 0);
        // A second close: refused while the woken receive still holds the record, EBADF once
        // it has left and the descriptor is closed.
        int again = QV_SchdfdClose(fd);
        EXPECT_TRUE(again == static_cast<int>(SCHDFD_ERR_CLOSED) || again == EBADF) << again;
        // A socket made at once: never woken by the old wait, whatever number it got.
        Pair fresh;
        EXPECT_EQ(QV_SchdfdRegisterAndNetpollAdd(fresh.fds[0]), 0);
        int freshError = 0;
        EXPECT_EQ(Receive(fresh.fds[0], 20000000, &freshError), -1);
        EXPECT_EQ(freshError, static_cast<int>(SCHDFD_ERR_TIMEOUT));
        EXPECT_EQ(QV_SchdfdClose(fresh.fds[0]), 0);
        close(fresh.fds[1]);
    });
    receiver.Wait();
    closer.Wait();
    EXPECT_EQ(received, -1);
    EXPECT_EQ(error, static_cast<int>(SCHDFD_ERR_CLOSED));
    // The old wait has left: the number is free, and a socket that gets it is a new record.
    QVThreadTask again(Schedule(), [&] {
        Pair reused;
        EXPECT_EQ(QV_SchdfdRegisterAndNetpollAdd(reused.fds[0]), 0);
        ASSERT_EQ(write(reused.fds[1], "r", 1), 1);
        int reusedError = 0;
        EXPECT_EQ(Receive(reused.fds[0], 1000000000, &reusedError), 1);
        EXPECT_EQ(Receive(reused.fds[0], 1000000, &reusedError), -1);
        EXPECT_EQ(reusedError, static_cast<int>(SCHDFD_ERR_TIMEOUT));
        EXPECT_EQ(QV_SchdfdClose(reused.fds[0]), 0);
        close(reused.fds[1]);
    });
    again.Wait();
    close(pair.fds[1]);
}

TEST(Schdfd, FailedRegistrationLeavesNoDescriptorOpen)
{
    int before = OpenDescriptors();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    // Off a user thread there is no netpoll to add to.
    EXPECT_EQ(QV_SchdfdRegisterAndNetpollAdd(fd), static_cast<int>(SCHDFD_ERR_NETPOLL));
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(QV_SchdfdRegister(fd), EBADF);
    EXPECT_EQ(QV_SchdfdRegister(-1), EBADF);
    EXPECT_EQ(QV_SchdfdLock(fd, SHCDPOLL_READ), static_cast<int>(SCHDFD_ERR_NOT_REGISTERED));
}

TEST(Schdfd, TimedReceivesRacingWithWritesLoseNothing)
{
    constexpr int kBytes = 300;
    Pair pair;
    Register(pair.fds[0]);
    int got = 0;
    int timeouts = 0;
    QVThreadTask receiver(Schedule(), [&] {
        for (;;) {
            int error = 0;
            int n = Receive(pair.fds[0], 1000000, &error);
            if (n == 0) {
                break; // the writer's close
            }
            if (n == 1) {
                ++got;
            } else if (error == static_cast<int>(SCHDFD_ERR_TIMEOUT)) {
                ++timeouts;
            } else {
                ADD_FAILURE() << "error " << error;
                break;
            }
        }
    });
    QVThreadTask writer(Schedule(), [&] {
        for (int i = 0; i < kBytes; ++i) {
            EXPECT_EQ(write(pair.fds[1], "w", 1), 1);
            QV_TimerSleep((i * 7919 % 23) * 100000); // 0 to 2.2 ms
        }
        close(pair.fds[1]);
    });
    receiver.Wait();
    writer.Wait();
    EXPECT_EQ(got, kBytes);
    EXPECT_GT(timeouts, 0);
    QVThreadTask closer(Schedule(), [&] { EXPECT_EQ(QV_SchdfdClose(pair.fds[0]), 0); });
}

TEST(Schdfd, TimedWaitEndsAfterItsTime)
{
    Pair pair;
    Register(pair.fds[0]);
    QVThreadTask task(Schedule(), [&] {
        for (uint64_t ms : {0, 1, 30}) {
            auto start = Clock::now();
            int error = 0;
            EXPECT_EQ(Receive(pair.fds[0], ms * 1000000, &error), -1);
            EXPECT_EQ(error, static_cast<int>(SCHDFD_ERR_TIMEOUT));
            EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms));
        }
        EXPECT_EQ(QV_SchdfdClose(pair.fds[0]), 0);
    });
    task.Wait();
    close(pair.fds[1]);
}

TEST(Schdfd, LocksExcludeAndParkTheirWaiters)
{
    Pair pair;
    int fd = pair.fds[0];
    Register(fd);
    int inside = 0; // guarded by the read lock alone
    int most = 0;
    int entries = 0;
    {
        std::vector<std::unique_ptr<QVThreadTask>> tasks;
        for (int t = 0; t < 4; ++t) {
            tasks.push_back(std::make_unique<QVThreadTask>(Schedule(), [&] {
                for (int i = 0; i < 100; ++i) {
                    ASSERT_EQ(QV_SchdfdLock(fd, SHCDPOLL_READ), 0);
                    most = std::max(most, ++inside);
                    ++entries;
                    QV_TimerSleep(20000); // parks holding the lock
                    --inside;
                    QV_SchdfdUnlock(fd, SHCDPOLL_READ);
                }
            }));
        }
    }
    EXPECT_EQ(most, 1);
    EXPECT_EQ(entries, 400);
    QVThreadTask closer(Schedule(), [&] { EXPECT_EQ(QV_SchdfdClose(fd), 0); });
    closer.Wait();
    close(pair.fds[1]);
}

TEST(Schdfd, CloseEndsTheLockWaitsAndWaitTakesTheLockOnlyWhenNotHeld)
{
    Pair pair;
    int fd = pair.fds[0];
    Register(fd);
    std::atomic<bool> held{false};
    int waitedLocked = 0;
    Clock::duration lockedFor{};
    QVThreadTask holder(Schedule(), [&] {
        ASSERT_EQ(QV_SchdfdLock(fd, SHCDPOLL_READ), 0);
        held.store(true);
        // The holder's own Wait does not take the lock again.
        EXPECT_EQ(QV_SchdfdWaitTimeout(fd, SHCDPOLL_READ, 1000000), static_cast<int>(SCHDFD_ERR_TIMEOUT));
        QV_TimerSleep(60000000);
        QV_SchdfdUnlock(fd, SHCDPOLL_READ);
    });
    SpinUntil("the holder's lock", [&] { return held.load(); });
    QVThreadTask waiter(Schedule(), [&] {
        auto start = Clock::now();
        waitedLocked = QV_SchdfdWaitTimeout(fd, SHCDPOLL_READ, 1000000);
        lockedFor = Clock::now() - start;
    });
    waiter.Wait();
    holder.Wait();
    EXPECT_EQ(waitedLocked, static_cast<int>(SCHDFD_ERR_TIMEOUT));
    EXPECT_GE(lockedFor, std::chrono::milliseconds(30)); // it waited for the holder's unlock

    // A thread parked for the lock when the descriptor is closed gets the close.
    // (The holder keeps the lock until the close, so the other thread meets it held or closed.)
    held.store(false);
    std::atomic<bool> closed{false};
    int locked = 0;
    QVThreadTask holder2(Schedule(), [&] {
        ASSERT_EQ(QV_SchdfdLock(fd, SHCDPOLL_WRITE), 0);
        held.store(true);
        while (!closed.load()) {
            QV_TimerSleep(1000000);
        }
        QV_SchdfdUnlock(fd, SHCDPOLL_WRITE);
    });
    SpinUntil("the holder's lock", [&] { return held.load(); });
    QVThreadTask parked(Schedule(), [&] { locked = QV_SchdfdLock(fd, SHCDPOLL_WRITE); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QVThreadTask closer(Schedule(), [&] {
        EXPECT_EQ(QV_SchdfdClose(fd), 0);
        closed.store(true);
    });
    parked.Wait();
    EXPECT_EQ(locked, static_cast<int>(SCHDFD_ERR_CLOSED));
    holder2.Wait();
    closer.Wait();
    close(pair.fds[1]);
}

// Readiness the descriptor already has when it joins the netpoll, or gets between the add and
// the wait, is the wait's: it returns at once rather than at its time-out, also when the poll
// step has taken the event while no thread waited (a pause on the timer lets it run). Each
// case runs on a schedule of its own, so the add is that netpoll's first use.
TEST(Schdfd, WaitSeesReadinessThatCameBeforeIt)
{
    enum When { BeforeTheAdd, AfterTheAdd };
    struct Case {
        const char* name;
        bool eventFd;
        SchdpollEventType direction;
        When when;
        bool pause; // between the add (and the write after it) and the wait
    };
    const std::vector<Case> cases = {
        {"socket pair, read, ready before the add", false, SHCDPOLL_READ, BeforeTheAdd, false},
        {"socket pair, read, ready before the add, polled first", false, SHCDPOLL_READ, BeforeTheAdd, true},
        {"socket pair, read, ready between add and wait", false, SHCDPOLL_READ, AfterTheAdd, false},
        {"socket pair, read, ready between add and wait, polled first", false, SHCDPOLL_READ, AfterTheAdd, true},
        {"socket pair, write, writable from the start", false, SHCDPOLL_WRITE, BeforeTheAdd, false},
        {"socket pair, write, writable from the start, polled first", false, SHCDPOLL_WRITE, BeforeTheAdd, true},
        {"eventfd, read, ready before the add", true, SHCDPOLL_READ, BeforeTheAdd, false},
        {"eventfd, read, ready between add and wait, polled first", true, SHCDPOLL_READ, AfterTheAdd, true},
        {"eventfd, write, writable from the start", true, SHCDPOLL_WRITE, BeforeTheAdd, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = -1;
        int peer = -1;
        if (c.eventFd) {
            fd = peer = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        } else {
            Pair pair;
            fd = pair.fds[0];
            peer = pair.fds[1];
        }
        ASSERT_GE(fd, 0);
        auto makeReadable = [peer] {
            uint64_t one = 1; // an eventfd takes 8 bytes
            ASSERT_EQ(write(peer, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        };
        ASSERT_EQ(QV_SchdfdRegister(fd), 0);
        if (c.direction == SHCDPOLL_READ && c.when == BeforeTheAdd) {
            makeReadable();
        }
        QV_Schedule* schedule = NewSchedule(2);
        ASSERT_NE(schedule, nullptr);
        int waited = -1;
        Clock::duration took{};
        QVThreadTask task(schedule, [&] {
            ASSERT_EQ(QV_SchdfdNetpollAdd(fd), 0);
            if (c.direction == SHCDPOLL_READ && c.when == AfterTheAdd) {
                makeReadable();
            }
            if (c.pause) {
                QV_TimerSleep(20000000);
            }
            auto start = Clock::now();
            waited = QV_SchdfdWaitTimeout(fd, c.direction, 5000000000);
            took = Clock::now() - start;
            EXPECT_EQ(QV_SchdfdClose(fd), 0);
        });
        task.Wait();
        EXPECT_EQ(waited, 0);
        EXPECT_LT(took, std::chrono::seconds(4));
        if (peer != fd) {
            close(peer);
        }
        DeleteWhenEnded(schedule);
    }
}

} // namespace
