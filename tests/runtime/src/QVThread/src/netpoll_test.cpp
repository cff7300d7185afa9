// Netpoll and its function table, with an injected table and with the system's epoll.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/scheduler/sched_log.h"
#include "runtime/src/QVThread/src/netpoll.h"
#include "tests/runtime/src/QVThread/src/fake_epoll.h"

using namespace Quorvel::Scheduler;
using Quorvel::Scheduler::Testing::FakeEpoll;

namespace {

// The function table and the fake are process-wide, so each test starts with the table
// unregistered and the fake's script empty, and leaves the table unregistered behind it. The
// capture is a member, so it is built before SetUp and outlives TearDown. Tests script results
// into FakeEpoll, call the netpoll functions, then check three things: the return value, the lines
// logged since the last check, and the `registered` flag, which tells whether a new table may go
// in.
class Netpolls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table goes back first, so that nothing is still routed to the fake when its recorded
        // calls and scripted results are dropped.
        QV_NetpollFnUnregister();
        FakeEpoll::Get().Reset();
    }
    void TearDown() override { QV_NetpollFnUnregister(); }
    static int RegisterFake()
    {
        return QV_NetpollFnRegister(FakeEpoll::Create, FakeEpoll::Ctl, FakeEpoll::Wait, FakeEpoll::Close);
    }
    // The lines logged since the last call (the capture goes on).
    std::vector<LogLine> Lines()
    {
        auto lines = capture.Lines();
        // Clearing after the copy is what lets a test check several failures in a row, each
        // against its own line only.
        capture.Clear();
        return lines;
    }
    // Takes the pending lines as it checks them, so a second call needs a new failure. The ASSERT
    // leaves only this helper; the calling test goes on.
    void ExpectOneLine(unsigned int code, const std::string& text)
    {
        auto lines = Lines();
        // The message is evaluated only when the size is not 1. A non-empty list then has at least
        // two lines, so lines[1] exists and shows the first surplus one.
        ASSERT_EQ(1u, lines.size()) << (lines.empty() ? "" : lines[1].text);
        EXPECT_EQ(LOG_LEVEL_ERROR, lines[0].level);
        EXPECT_EQ(code, lines[0].code);
        EXPECT_EQ(text, lines[0].text);
    }

    LogCapture capture;
};

} // namespace

TEST_F(Netpolls, RegisterRefusesANullFunctionAndKeepsTheTable)
{
    // Read the four arrays by column: attempt i passes null as its i-th function and the fake's
    // functions for the rest, so i = 2 lacks only the wait.
    EpollCreateFunc creates[] = {nullptr, FakeEpoll::Create, FakeEpoll::Create, FakeEpoll::Create};
    EpollCtlFunc ctls[] = {FakeEpoll::Ctl, nullptr, FakeEpoll::Ctl, FakeEpoll::Ctl};
    EpollWaitFunc waits[] = {FakeEpoll::Wait, FakeEpoll::Wait, nullptr, FakeEpoll::Wait};
    EpollCloseFunc closes[] = {FakeEpoll::Close, FakeEpoll::Close, FakeEpoll::Close, nullptr};
    for (int i = 0; i < 4; ++i) {
        // The braces turn the constant into an int, the type of the returned value, and would not
        // compile if it did not fit.
        EXPECT_EQ(int{NETPOLL_ERR_NULL_ARG}, QV_NetpollFnRegister(creates[i], ctls[i], waits[i], closes[i]));
        ExpectOneLine(NETPOLL_ERR_NULL_ARG, "arg is nullptr");
        // In attempts 1 to 3 the create function passed is a valid fake one, so a table filled
        // before all four arguments were checked would show up here.
        EXPECT_EQ(&epoll_create, QV_GEpollRegister.epollCreate);
        EXPECT_EQ(0, QV_GEpollRegister.registered.load());
    }
    // Four refusals have not locked the table: the first complete set is accepted and its
    // functions are the ones in use.
    EXPECT_EQ(0, RegisterFake());
    EXPECT_EQ(1, QV_GEpollRegister.registered.load());
    EXPECT_EQ(&FakeEpoll::Wait, QV_GEpollRegister.epollWait);
}

TEST_F(Netpolls, SecondRegistrationIsRefusedUntilUnregistered)
{
    ASSERT_EQ(0, RegisterFake());
    // Even the same four functions are refused, so a caller cannot register twice to be on the
    // safe side.
    EXPECT_EQ(int{NETPOLL_ERR_DOUBLE_REGISTERED}, RegisterFake());
    ExpectOneLine(NETPOLL_ERR_DOUBLE_REGISTERED, "double registered");
    EXPECT_EQ(0, QV_NetpollFnUnregister());
    EXPECT_EQ(0, QV_GEpollRegister.registered.load());
    // Unregistering does more than clear the flag: the system's functions are back in the table,
    // so the next netpoll would use real epoll.
    EXPECT_EQ(&epoll_ctl, QV_GEpollRegister.epollCtl);
    EXPECT_EQ(0, RegisterFake());
}

TEST_F(Netpolls, ALiveNetpollLocksTheTableUntilItExits)
{
    // No table was registered, so this netpoll runs on the system's epoll and gets a real
    // descriptor.
    Netpoll* netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, netpoll);
    EXPECT_GE(netpoll->epfd, 0);
    // The creation itself set the flag. A netpoll opened with one set of functions must not be
    // waited on or closed with another, so swapping is refused while it lives.
    EXPECT_EQ(1, QV_GEpollRegister.registered.load());
    EXPECT_EQ(int{NETPOLL_ERR_DOUBLE_REGISTERED}, RegisterFake());
    ExpectOneLine(NETPOLL_ERR_DOUBLE_REGISTERED, "double registered");
    QV_NetpollExit(netpoll);
    // The last exit unlocks the table without a call to QV_NetpollFnUnregister.
    EXPECT_EQ(0, QV_GEpollRegister.registered.load());
    EXPECT_EQ(0, RegisterFake());
    // Ending a null netpoll has to be harmless for callers that never got one.
    QV_NetpollExit(nullptr);
}

TEST_F(Netpolls, TableStaysLockedWhileAnyNetpollIsAlive)
{
    Netpoll* first = QV_NetpollCreate();
    Netpoll* second = QV_NetpollCreate();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // One of two is gone, and the flag must stay at 1: it follows the number of live netpolls, not
    // the latest exit.
    QV_NetpollExit(first);
    EXPECT_EQ(1, QV_GEpollRegister.registered.load());
    EXPECT_EQ(int{NETPOLL_ERR_DOUBLE_REGISTERED}, RegisterFake());
    // The count goes from one to none here, and only this step opens the table again.
    QV_NetpollExit(second);
    EXPECT_EQ(0, QV_GEpollRegister.registered.load());
    EXPECT_EQ(0, RegisterFake());
}

TEST_F(Netpolls, CreateAndExitGoThroughTheTable)
{
    ASSERT_EQ(0, RegisterFake());
    // A scripted result is a pair of return value and errno, so this create returns 37.
    FakeEpoll::Get().creates = {{37, 0}};
    Netpoll* netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, netpoll);
    EXPECT_EQ(37, netpoll->epfd);
    QV_NetpollExit(netpoll);
    // The exit closes the very descriptor the create returned, once, and through the table's close
    // function rather than the system's.
    EXPECT_EQ(std::vector<int>{37}, FakeEpoll::Get().closed);
    // The flag was set by RegisterFake, yet the exit of the last netpoll clears it. A registration
    // therefore does not outlast the netpolls made from it.
    EXPECT_EQ(0, QV_GEpollRegister.registered.load());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Netpolls, FailedCreateLogsAndLeavesNothing)
{
    ASSERT_EQ(0, RegisterFake());
    // The errno half of the pair is what the log line must carry as its code.
    FakeEpoll::Get().creates = {{-1, EMFILE}};
    EXPECT_EQ(nullptr, QV_NetpollCreate());
    ExpectOneLine(EMFILE, "epoll create failed");
    // A failing create that leaves errno at 0 is a failure too.
    FakeEpoll::Get().creates = {{-1, 0}};
    EXPECT_EQ(nullptr, QV_NetpollCreate());
    // The code in the line is errno as found, here 0; the failure is recognised by the returned -1
    // alone.
    ExpectOneLine(0, "epoll create failed");
}

TEST_F(Netpolls, CreateImplReportsTheDescriptorOrTheErrno)
{
    ASSERT_EQ(0, RegisterFake());
    // Results are taken in order: the first call of the create function succeeds with 41, the
    // second fails.
    FakeEpoll::Get().creates = {{41, 0}, {-1, ENFILE}};
    // The record is made without a descriptor, so the two steps that QV_NetpollCreate joins can be
    // tested apart.
    Netpoll* netpoll = QV_NetpollMetaDataInit();
    ASSERT_NE(nullptr, netpoll);
    EXPECT_EQ(0, QV_NetpollCreateImpl(&netpoll->epfd));
    EXPECT_EQ(41, netpoll->epfd);
    // The second call works on the same record and overwrites 41 with -1, so the caller cannot
    // take an old descriptor for a new one.
    EXPECT_EQ(ENFILE, QV_NetpollCreateImpl(&netpoll->epfd));
    EXPECT_EQ(-1, netpoll->epfd);
    ExpectOneLine(ENFILE, "epoll create failed");
    EXPECT_EQ(int{NETPOLL_ERR_NULL_ARG}, QV_NetpollCreateImpl(nullptr));
    ExpectOneLine(NETPOLL_ERR_NULL_ARG, "arg is nullptr");
    QV_NetpollExit(netpoll);
    // The first call had counted this record. Its exit takes it off the count although epfd is -1
    // by now, so being counted does not depend on the descriptor's current value.
    EXPECT_EQ(0, QV_GEpollRegister.registered.load());
}

// Netpolls made by either route and ended in either order: registering a table is refused
// exactly while one of them is alive. A record that never got a descriptor through the table
// does not count, and its exit unlocks nothing; many rounds leave the table usable.
TEST_F(Netpolls, TheTableIsLockedExactlyWhileACountedNetpollLives)
{
    // The two ways to a counted netpoll: in one call, or a bare record that is then given its
    // descriptor.
    enum class Route { Create, MetaDataAndImpl };
    auto make = [](Route route) -> Netpoll* {
        if (route == Route::Create) {
            return QV_NetpollCreate();
        }
        Netpoll* netpoll = QV_NetpollMetaDataInit();
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a lambda
        // that returns a pointer does not allow.
        EXPECT_NE(nullptr, netpoll);
        EXPECT_EQ(0, QV_NetpollCreateImpl(&netpoll->epfd));
        return netpoll;
    };
    auto bare = [] {
        Netpoll* netpoll = QV_NetpollMetaDataInit();
        EXPECT_NE(nullptr, netpoll);
        // A fresh record holds 0, which is a valid descriptor number, so leaving it there could
        // make the exit close standard input.
        netpoll->epfd = -1; // no descriptor: the exit closes nothing
        return netpoll;
    };
    // The model: some counted netpoll alive. Registration answers by it; a successful one is
    // undone at once, so the netpolls keep the system's functions.
    auto expectModel = [](size_t alive, const char* when) {
        SCOPED_TRACE(when);
        // The flag is 1 or 0 and not a count: with two netpolls alive it still reads 1.
        EXPECT_EQ(alive > 0 ? 1 : 0, QV_GEpollRegister.registered.load());
        if (alive > 0) {
            EXPECT_EQ(int{NETPOLL_ERR_DOUBLE_REGISTERED}, RegisterFake());
        } else {
            EXPECT_EQ(0, RegisterFake());
            EXPECT_EQ(0, QV_NetpollFnUnregister());
        }
    };
    // Two routes for the first, two for the second and two exit orders make eight combinations.
    const Route routes[] = {Route::Create, Route::MetaDataAndImpl};
    for (Route firstRoute : routes) {
        for (Route secondRoute : routes) {
            for (bool firstExitsFirst : {true, false}) {
                SCOPED_TRACE(testing::Message() << "routes " << int(firstRoute) << int(secondRoute) << ", "
                                                << (firstExitsFirst ? "first" : "second") << " exits first");
                Netpoll* first = make(firstRoute);
                ASSERT_NE(nullptr, first);
                expectModel(1, "one made");
                Netpoll* second = make(secondRoute);
                ASSERT_NE(nullptr, second);
                expectModel(2, "two made");
                // The uncounted record ends while two counted ones live. If its exit lowered the
                // count, the table would open one exit too early, which the later checks would
                // notice.
                QV_NetpollExit(bare());
                expectModel(2, "an uncounted record ended");
                QV_NetpollExit(firstExitsFirst ? first : second);
                expectModel(1, "one ended");
                QV_NetpollExit(firstExitsFirst ? second : first);
                expectModel(0, "both ended");
            }
        }
    }
    // Each round ends one uncounted and one counted record, on alternating routes. A count that
    // drifted by even one per round would leave the table locked, or open while a netpoll lives,
    // in the checks after the loop.
    for (int round = 0; round < 1000; ++round) {
        QV_NetpollExit(bare());
        QV_NetpollExit(make(round % 2 == 0 ? Route::Create : Route::MetaDataAndImpl));
    }
    expectModel(0, "after many rounds");
    Netpoll* last = make(Route::MetaDataAndImpl);
    expectModel(1, "after many rounds, one made");
    QV_NetpollExit(last);
    expectModel(0, "after many rounds, all ended");
    Lines(); // the refusals' lines
}

TEST_F(Netpolls, AddIsAlwaysEdgeTriggered)
{
    ASSERT_EQ(0, RegisterFake());
    Netpoll* netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, netpoll);
    int user = 0;
    // The two calls differ in both inputs: one has a user pointer and a mask, the other neither.
    EXPECT_EQ(0, QV_NetpollAdd(netpoll, 7, &user, 0x2005));
    EXPECT_EQ(0, QV_NetpollAdd(netpoll, 8, nullptr, 0));
    EXPECT_EQ(0, QV_NetpollDel(netpoll, 7));
    auto& fake = FakeEpoll::Get();
    // Must stop the test when it fails, since the elements are indexed below.
    ASSERT_EQ(3u, fake.ctlOps.size());
    EXPECT_EQ((std::vector<int>{EPOLL_CTL_ADD, EPOLL_CTL_ADD, EPOLL_CTL_DEL}), fake.ctlOps);
    // EPOLLET is the top bit: 0x2005 | 0x80000000 = 0x80002005. The caller's own bits pass through
    // unchanged.
    EXPECT_EQ(0x80002005u, fake.ctlEvents[0].events);
    EXPECT_EQ(&user, fake.ctlEvents[0].data.ptr);
    // With an empty mask only the added edge-triggered bit is left.
    EXPECT_EQ(0x80000000u, fake.ctlEvents[1].events);
    QV_NetpollExit(netpoll);
}

TEST_F(Netpolls, FailedAddAndDelReturnTheErrnoWithTheirLines)
{
    ASSERT_EQ(0, RegisterFake());
    FakeEpoll::Get().creates = {{100, 0}};
    Netpoll* netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, netpoll);
    // One result for each of the three calls below: add, delete, add.
    FakeEpoll::Get().ctls = {{-1, EEXIST}, {-1, ENOENT}, {-1, 0}};
    EXPECT_EQ(EEXIST, QV_NetpollAdd(netpoll, 7, nullptr, 1));
    ExpectOneLine(EEXIST, "netpoll add failed, epfd: 100, fd: 7");
    EXPECT_EQ(ENOENT, QV_NetpollDel(netpoll, 9));
    ExpectOneLine(ENOENT, "netpoll del failed, epfd: 100, fd: 9");
    // A failure that leaves errno at 0 is never reported as success.
    EXPECT_EQ(EIO, QV_NetpollAdd(netpoll, 7, nullptr, 1));
    // With errno at 0 the add answers EIO in both its return value and its line, because a
    // returned 0 would read as success. The create can log a plain 0, as its null result already
    // tells of the failure.
    ExpectOneLine(EIO, "netpoll add failed, epfd: 100, fd: 7");
    QV_NetpollExit(netpoll);
}

TEST_F(Netpolls, NullNetpollIsUninited)
{
    EXPECT_EQ(int{NETPOLL_ERR_UNINITED}, QV_NetpollAdd(nullptr, 3, nullptr, 1));
    ExpectOneLine(NETPOLL_ERR_UNINITED, "netpoll uninited");
    EXPECT_EQ(int{NETPOLL_ERR_UNINITED}, QV_NetpollDel(nullptr, 3));
    ExpectOneLine(NETPOLL_ERR_UNINITED, "netpoll uninited");
    struct epoll_event events[4];
    // The wait returns a number of events, so it reports failure as -1 and gives the reason only
    // in its line. Add and delete return the code itself.
    EXPECT_EQ(-1, QV_NetpollWait(nullptr, events, 4, 0));
    ExpectOneLine(NETPOLL_ERR_UNINITED, "netpoll uninited");
}

TEST_F(Netpolls, InterruptedWaitIsRepeated)
{
    ASSERT_EQ(0, RegisterFake());
    FakeEpoll::Get().creates = {{100, 0}};
    Netpoll* netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, netpoll);
    // The first wait uses up three results, two interruptions and then 3 events; the second wait
    // gets -2.
    FakeEpoll::Get().waits = {{-1, EINTR}, {-1, EINTR}, {3, 0}, {-2, 0}};
    struct epoll_event events[8];
    EXPECT_EQ(3, QV_NetpollWait(netpoll, events, 8, 10));
    // Two repeats plus the call that succeeded make three, all inside one QV_NetpollWait.
    EXPECT_EQ(3, FakeEpoll::Get().waitCalls);
    // A result other than -1 is returned as it is.
    EXPECT_EQ(-2, QV_NetpollWait(netpoll, events, 8, 10));
    EXPECT_TRUE(Lines().empty());
    // Only EINTR is repeated; with another errno the wait gives up at once and logs it.
    FakeEpoll::Get().waits = {{-1, EINVAL}};
    EXPECT_EQ(-1, QV_NetpollWait(netpoll, events, 0, 10));
    ExpectOneLine(EINVAL, "netpoll wait failed, epfd: 100, maxevents: 0");
    QV_NetpollExit(netpoll);
}

TEST_F(Netpolls, WaitOnAClosedDescriptorFailsWithEbadf)
{
    Netpoll* netpoll = QV_NetpollMetaDataInit();
    ASSERT_NE(nullptr, netpoll);
    EXPECT_EQ(0, netpoll->epfd);
    // Duplicating and closing yields a number that was valid a moment ago and is not open now, so
    // the kernel answers EBADF.
    int fd = dup(1);
    ASSERT_GE(fd, 0);
    close(fd);
    netpoll->epfd = fd;
    struct epoll_event events[8];
    EXPECT_EQ(-1, QV_NetpollWait(netpoll, events, 8, 0));
    ExpectOneLine(EBADF, "netpoll wait failed, epfd: " + std::to_string(fd) + ", maxevents: 8");
    // Freed directly, because QV_NetpollExit would close a descriptor number that has already been
    // given back.
    free(netpoll);
}

namespace {
// Written by the handler on the waiting thread and read by the interrupting one, hence atomic.
std::atomic<int> gSignals{0};
void CountSignal(int)
{
    gSignals.fetch_add(1);
}
} // namespace

TEST_F(Netpolls, SignalDuringARealWaitWaitsAgain)
{
    struct sigaction action = {};
    action.sa_handler = CountSignal; // no SA_RESTART: the wait fails with EINTR
    struct sigaction previous;
    // The old action is kept so that it can be put back for the tests that follow.
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
    Netpoll* netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, netpoll);
    // Taken on the test's own thread, so that the signal hits the thread that waits and not just
    // some thread of the process.
    pthread_t waiter = pthread_self();
    std::atomic<bool> waiting{true};
    std::thread interrupter([&] {
        // Signals come about 20 ms apart, near 20, 40 and 60 ms, so they fall well inside the 300
        // ms wait.
        while (waiting.load() && gSignals.load() < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Checked again after the sleep, since the wait may have ended in the meantime.
            if (waiting.load()) {
                pthread_kill(waiter, SIGUSR1);
            }
        }
    });
    struct epoll_event events[4];
    auto start = std::chrono::steady_clock::now();
    int n = QV_NetpollWait(netpoll, events, 4, 300);
    auto elapsed = std::chrono::steady_clock::now() - start;
    waiting = false;
    // The join comes before the old action is restored. A late SIGUSR1 would otherwise meet its
    // default action, which ends the process.
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(0, n);
    EXPECT_GE(gSignals.load(), 1);
    // An interrupted wait that returned early would fail here. Only the lower bound is checked, as
    // repeats may make the wait longer.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_TRUE(Lines().empty());
    QV_NetpollExit(netpoll);
}

TEST_F(Netpolls, RealReadinessArrivesWithTheUserPointer)
{
    Netpoll* netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, netpoll);
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    int user = 0;
    ASSERT_EQ(0, QV_NetpollAdd(netpoll, fds[0], &user, EPOLLIN));
    // The kernel accepts a descriptor once per epoll instance, so the second add fails and the
    // first registration stays.
    EXPECT_EQ(EEXIST, QV_NetpollAdd(netpoll, fds[0], &user, EPOLLIN));
    ExpectOneLine(EEXIST,
                  "netpoll add failed, epfd: " + std::to_string(netpoll->epfd) + ", fd: " + std::to_string(fds[0]));
    struct epoll_event events[4];
    // The pipe is still empty, and a timeout of 0 returns at once.
    EXPECT_EQ(0, QV_NetpollWait(netpoll, events, 4, 0));
    ASSERT_EQ(1, write(fds[1], "x", 1));
    ASSERT_EQ(1, QV_NetpollWait(netpoll, events, 4, 1000));
    EXPECT_EQ(&user, events[0].data.ptr);
    EXPECT_NE(0u, events[0].events & EPOLLIN);
    // Edge-triggered: the same readiness is not reported twice.
    EXPECT_EQ(0, QV_NetpollWait(netpoll, events, 4, 0));
    EXPECT_EQ(0, QV_NetpollDel(netpoll, fds[0]));
    // Deleting twice proves that the first delete reached the kernel.
    EXPECT_EQ(ENOENT, QV_NetpollDel(netpoll, fds[0]));
    close(fds[0]);
    close(fds[1]);
    QV_NetpollExit(netpoll);
}
