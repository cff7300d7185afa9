// The poll layer on hand-built schedule records: the waiter words, the poll step (masks,
// refusals, batch size, deferred free), callback descriptors and the registration failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/schdpoll.h"
#include "tests/platform/scheduler/trace_recorder.h"
#include "tests/runtime/src/QVThread/src/fake_epoll.h"
#include "tests/runtime/src/QVThread/src/hand_records.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// A user-thread record that is never run: what a waiter word points to.
std::unique_ptr<QV_QVThread> Record(uint32_t state, uint64_t id)
{
    auto thread = std::make_unique<QV_QVThread>();
    thread->state.store(state);
    thread->id = id;
    return thread;
}

// A waiter word holds either a small mark or a thread's address as an integer; this makes the
// second form.
uintptr_t Address(const std::unique_ptr<QV_QVThread>& thread)
{
    return reinterpret_cast<uintptr_t>(thread.get());
}

// Word values of the table: the two marks, nothing, and the parked thread's address.
enum Value { NONE, READY, CLOSED, PARKED, PARKER };
// Failure messages print these by number, in the order given here.
enum Op { WAIT, READY_MARK, CLOSE_MARK, PARK };

// One step of the state table: an operation on a word with a known value, what it answers, and
// what the word and the parked thread's state are afterwards.
struct WordCase {
    Op op;
    Value before;
    int64_t result; // WAIT: 1 true / 0 false; marks: 1 the parked thread returned / 0 null; PARK: the callback's
    Value after;
    uint32_t parkedStateAfter;
};

// WAIT has rows only for the two marks, which it can answer without parking. A close wins over a
// pending readiness, and a readiness never replaces a close. Only a mark that meets a parked
// thread returns it and turns its state to ready.
const WordCase WORD_CASES[] = {
    {WAIT, READY, 1, NONE, QVTHREAD_PARKED},
    {WAIT, CLOSED, 0, CLOSED, QVTHREAD_PARKED},
    {READY_MARK, NONE, 0, READY, QVTHREAD_PARKED},
    {READY_MARK, READY, 0, READY, QVTHREAD_PARKED},
    {READY_MARK, CLOSED, 0, CLOSED, QVTHREAD_PARKED},
    {READY_MARK, PARKED, 1, READY, QVTHREAD_READY},
    {CLOSE_MARK, NONE, 0, CLOSED, QVTHREAD_PARKED},
    {CLOSE_MARK, READY, 0, CLOSED, QVTHREAD_PARKED},
    {CLOSE_MARK, CLOSED, 0, CLOSED, QVTHREAD_PARKED},
    {CLOSE_MARK, PARKED, 1, CLOSED, QVTHREAD_READY},
    {PARK, NONE, 0, PARKER, QVTHREAD_PARKED},
    {PARK, READY, -1, READY, QVTHREAD_PARKED},
    {PARK, CLOSED, -1, CLOSED, QVTHREAD_PARKED},
    {PARK, PARKED, 0, PARKER, QVTHREAD_PARKED}, // a stale waiter's address is replaced
};

} // namespace

TEST(SchdpollWords, WaitReadyAndParkOverEveryWordValue)
{
    for (SchdpollEventType direction : {SHCDPOLL_READ, SHCDPOLL_WRITE}) {
        for (const WordCase& row : WORD_CASES) {
            // Made anew for each row, because a mark may change the parked thread's state.
            auto parked = Record(QVTHREAD_PARKED, 41);
            auto parker = Record(QVTHREAD_PARKED, 42);
            auto value = [&](Value v) {
                // The first three enumerators are used directly as word values, so NONE, READY and
                // CLOSED must keep the numbers 0, 1 and 2 that the waiter words use.
                return v == PARKED ? Address(parked) : v == PARKER ? Address(parker) : static_cast<uintptr_t>(v);
            };
            PollDesc pd{};
            std::atomic<uintptr_t>& word = direction == SHCDPOLL_READ ? pd.readWaiter : pd.writeWaiter;
            // The opposite direction's word is watched too: reading and writing must not disturb
            // each other.
            std::atomic<uintptr_t>& other = direction == SHCDPOLL_READ ? pd.writeWaiter : pd.readWaiter;
            word.store(value(row.before));
            int64_t result = 0;
            switch (row.op) {
                case WAIT: result = QV_SchdpollWait(&pd, direction) ? 1 : 0; break;
                case READY_MARK:
                case CLOSE_MARK: {
                    // The last argument selects the mark: 1 stores readiness, 0 stores the close.
                    QV_QVThread* woken = QV_SchdpollReady(&pd, direction, row.op == READY_MARK ? 1 : 0);
                    // The parker is never a right answer here, since its address is not in the
                    // word yet.
                    EXPECT_TRUE(woken == nullptr || woken == parked.get());
                    result = woken != nullptr ? 1 : 0;
                    break;
                }
                // 0 means the address was stored and the thread may stay parked. -1 means a mark
                // was already there, so it must go on instead of sleeping through it.
                case PARK: result = QV_SchdpollWaitPark(&word, parker.get()); break;
            }
            std::string where = "op " + std::to_string(row.op) + " on " + std::to_string(row.before) + ", direction " +
                std::to_string(direction);
            EXPECT_EQ(row.result, result) << where;
            EXPECT_EQ(value(row.after), word.load()) << where;
            EXPECT_EQ(0u, other.load()) << where;
            EXPECT_EQ(row.parkedStateAfter, parked->state.load()) << where;
        }
    }
}

TEST(SchdpollWords, MarkOnAThreadThatIsNotParkedReturnsNobody)
{
    auto running = Record(QVTHREAD_RUNNING, 7);
    PollDesc pd{};
    // A thread whose address is in the word but which has not finished parking, or is already
    // running again.
    pd.readWaiter.store(Address(running));
    EXPECT_EQ(nullptr, QV_SchdpollReady(&pd, SHCDPOLL_READ, 1));
    // The mark is stored all the same, so the event is not lost although nobody is returned.
    EXPECT_EQ(SCHDPOLL_WAITER_READY, pd.readWaiter.load());
    // Only a parked thread may be moved to ready; another state is left as it was.
    EXPECT_EQ(uint32_t{QVTHREAD_RUNNING}, running->state.load());
}

TEST(SchdpollWords, ReadyingAParkedThreadRecordsTheUnblockEvent)
{
    TraceRecorder trace;
    auto parked = Record(QVTHREAD_PARKED, 99);
    PollDesc pd{};
    pd.writeWaiter.store(Address(parked));
    EXPECT_EQ(parked.get(), QV_SchdpollReady(&pd, SHCDPOLL_WRITE, 1));
    // The first call replaced the address by the mark, so this one finds no thread and must record
    // no second event.
    EXPECT_EQ(nullptr, QV_SchdpollReady(&pd, SHCDPOLL_WRITE, 1));
    // The event carries the readied thread's id, 99.
    std::vector<TraceRecord> expected = {{TRACE_EV_THREAD_UNBLOCK, -1, nullptr, {99, TRACE_STACK_SCHDPOLL_READY}}};
    EXPECT_EQ(expected, trace.Events());
}

// A close racing the wait that consumes a pending readiness: closed stays final.
TEST(SchdpollWords, CloseRacingAConsumingWaitStaysClosed)
{
    constexpr int ROUNDS = 20000;
    PollDesc pd{};
    // Both threads meet twice in a round: once to start the race together, and once so that both
    // are finished before the word is checked.
    std::barrier start(2);
    std::thread closer([&] {
        for (int i = 0; i < ROUNDS; ++i) {
            start.arrive_and_wait();
            QV_SchdpollReady(&pd, SHCDPOLL_READ, 0);
            start.arrive_and_wait();
        }
    });
    for (int i = 0; i < ROUNDS; ++i) {
        // Stored before the barrier, so the closer cannot act on the word of the round before.
        pd.readWaiter.store(SCHDPOLL_WAITER_READY);
        start.arrive_and_wait();
        // If the wait comes first, READY becomes NONE and then CLOSED. If the close comes first,
        // the wait finds CLOSED and leaves it. A wait that wrote NONE without looking again would
        // wipe out the close.
        QV_SchdpollWait(&pd, SHCDPOLL_READ); // consumes the readiness, or finds the close
        start.arrive_and_wait();
        ASSERT_EQ(SCHDPOLL_WAITER_CLOSED, pd.readWaiter.load()) << "round " << i;
    }
    closer.join();
}

TEST(SchdpollEvents, BatchIsHalfTheThreadsAskedForAtMostSixtyFour)
{
    // Half, rounded down, then capped: 127 gives 63, 128 gives 64, and 4096 still gives 64. Both 0
    // and 1 give no events at all.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},    {1, 0},    {2, 1},    {3, 1},    {10, 5},
                                                   {127, 63}, {128, 64}, {129, 64}, {4096, 64}};
    for (auto [max, events] : cases) {
        EXPECT_EQ(events, InitEventsNum(max)) << max;
    }
}

namespace {

// A hand-built schedule whose netpoll runs on the scripted epoll table.
class FakePolled : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NetpollFnUnregister();
        FakeEpoll::Get().Reset();
        // Before the netpoll is created, because a live netpoll locks the table.
        ASSERT_EQ(0, QV_NetpollFnRegister(FakeEpoll::Create, FakeEpoll::Ctl, FakeEpoll::Wait, FakeEpoll::Close));
        schedule->netpoll = QV_NetpollCreate();
        ASSERT_NE(nullptr, schedule->netpoll);
    }
    void TearDown() override
    {
        // Ended while the fake table is still in place, so that the scripted descriptor is not
        // passed to the system's close.
        QV_NetpollExit(schedule->netpoll);
        // The schedule record outlives this step and must not keep a pointer to the ended netpoll.
        schedule->netpoll = nullptr;
        QV_NetpollFnUnregister();
    }
    // Builds what the kernel would hand back: the mask, and the descriptor record as user pointer.
    static struct epoll_event Event(PollDesc* pd, uint32_t mask)
    {
        struct epoll_event event = {};
        event.events = mask;
        event.data.ptr = pd;
        return event;
    }

    HandSchedule schedule;
};

// An event mask and the directions it has to wake.
struct MaskCase {
    uint32_t mask;
    bool read;
    bool write;
};

} // namespace

TEST_F(FakePolled, EventMaskSelectsTheDirections)
{
    // Errors and hang-ups wake both sides, so that neither sleeps on a dead descriptor. A peer
    // that only stopped sending concerns the reader, and EPOLLPRI alone wakes nobody.
    const MaskCase cases[] = {
        {EPOLLIN, true, false},    {EPOLLOUT, false, true},  {EPOLLERR, true, true},           {EPOLLHUP, true, true},
        {EPOLLRDHUP, true, false}, {EPOLLPRI, false, false}, {EPOLLIN | EPOLLOUT, true, true},
    };
    for (const MaskCase& row : cases) {
        auto reader = Record(QVTHREAD_PARKED, 1);
        auto writer = Record(QVTHREAD_PARKED, 2);
        PollDesc pd{};
        pd.readWaiter.store(Address(reader));
        pd.writeWaiter.store(Address(writer));
        // One wait returning one event.
        FakeEpoll::Get().events = {{Event(&pd, row.mask)}};
        QV_QVThread* out[4] = {};
        int32_t n = QV_SchdpollAcquire(schedule.get(), out, 4, 0);
        // When one event wakes both, the reader comes before the writer.
        std::vector<QV_QVThread*> expected;
        if (row.read) {
            expected.push_back(reader.get());
        }
        if (row.write) {
            expected.push_back(writer.get());
        }
        // The count is held at 0 or more, so that a failed poll compares as an empty list and does
        // not build a range that runs backwards.
        EXPECT_EQ(expected, std::vector<QV_QVThread*>(out, out + (n > 0 ? n : 0))) << std::hex << row.mask;
        // A direction that was not selected keeps its waiter's address, so that thread can still
        // be woken later.
        EXPECT_EQ(row.read ? SCHDPOLL_WAITER_READY : Address(reader), pd.readWaiter.load()) << std::hex << row.mask;
        EXPECT_EQ(row.write ? SCHDPOLL_WAITER_READY : Address(writer), pd.writeWaiter.load()) << std::hex << row.mask;
    }
}

TEST_F(FakePolled, EpollIsAskedForHalfTheThreadsTheCallerTakes)
{
    QV_QVThread* out[128];
    // One event can ready two threads, a reader and a writer. With room for 10 threads, 5 events
    // are the most that are sure to fit.
    for (auto [max, events] : {std::pair<uint32_t, int>{128, 64}, {10, 5}, {2, 1}}) {
        FakeEpoll::Get().waits = {{0, 0}};
        EXPECT_EQ(0, QV_SchdpollAcquire(schedule.get(), out, max, 0));
        EXPECT_EQ(events, FakeEpoll::Get().lastMaxEvents);
    }
}

TEST_F(FakePolled, SecondPollerAndUnpolledScheduleGetZeroWithoutPolling)
{
    PollDesc pd{};
    QV_QVThread* out[4];
    // Held by this same thread, so the poll would hang here if it waited for the lock instead of
    // giving up.
    pthread_mutex_lock(&schedule->mutex); // another poller holds the schedule
    FakeEpoll::Get().events = {{Event(&pd, EPOLLIN)}};
    EXPECT_EQ(0, QV_SchdpollAcquire(schedule.get(), out, 4, 1000));
    pthread_mutex_unlock(&schedule->mutex);
    schedule->runState.store(SCHEDULE_NO_POLL);
    EXPECT_EQ(0, QV_SchdpollAcquire(schedule.get(), out, 4, 1000));
    // The scripted event is still unused: both calls returned before epoll was asked, despite
    // their timeout of 1000.
    EXPECT_EQ(0, FakeEpoll::Get().waitCalls);
    EXPECT_EQ(0u, pd.readWaiter.load());
    schedule->runState.store(SCHEDULE_RUNNING);
    // The counter-check: with the lock free and the state back to running, the same event arrives.
    // No thread waited, so the result is 0 and the readiness stays in the word.
    EXPECT_EQ(0, QV_SchdpollAcquire(schedule.get(), out, 4, 1000));
    EXPECT_EQ(SCHDPOLL_WAITER_READY, pd.readWaiter.load());
}

TEST_F(FakePolled, FailedWaitReadiesNothing)
{
    FakeEpoll::Get().waits = {{-1, EBADF}};
    QV_QVThread* out[4];
    // The failure is passed on as -1, which sets it apart from a poll that readied nobody.
    auto lines = Logged([&] { EXPECT_EQ(-1, QV_SchdpollAcquire(schedule.get(), out, 4, 0)); });
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(static_cast<unsigned int>(EBADF), lines[0].code);
}

namespace {

// What the callbacks received. Plain and raw ones are kept apart, since they have different
// arguments.
struct CallbackSeen {
    std::vector<std::pair<int32_t, uint32_t>> calls;
    std::vector<struct epoll_event> raw;
};

void CountCallback(int32_t fd, uint32_t events, void* userData)
{
    static_cast<CallbackSeen*>(userData)->calls.push_back({fd, events});
}

void RawCallback(struct epoll_event* event, void* userData)
{
    static_cast<CallbackSeen*>(userData)->raw.push_back(*event);
}

PollDesc* NewCallbackDesc(int32_t kind, int32_t fd, CallbackSeen* seen)
{
    // From calloc, because the poll layer releases descriptors with free; it also leaves both
    // waiter words at 0.
    auto* pd = static_cast<PollDesc*>(calloc(1, sizeof(PollDesc)));
    pd->kind = kind;
    pd->fd = fd;
    // A raw callback has another signature, so it is stored converted. The kind tells the
    // dispatcher which form to call, and the two must agree.
    pd->callback = kind == SCHDPOLL_KIND_RAW ? SchdpollRawAsCallback(RawCallback) : CountCallback;
    pd->userData = seen;
    return pd;
}

} // namespace

// Callback descriptors are dispatched by kind and never touch their waiter words; a kind-2
// descriptor is freed after its callback (ASan sees a leak or a second free).
TEST_F(FakePolled, CallbackDescriptorsRunByKind)
{
    CallbackSeen seen;
    PollDesc* every = NewCallbackDesc(SCHDPOLL_KIND_CALLBACK, 11, &seen);
    PollDesc* once = NewCallbackDesc(SCHDPOLL_KIND_ONESHOT, 12, &seen);
    PollDesc* raw = NewCallbackDesc(SCHDPOLL_KIND_RAW, 13, &seen);
    // No kind has the number 7; its event must be skipped without calling the function.
    PollDesc* unknown = NewCallbackDesc(7, 14, &seen);
    // Five events in one wait; room for 16 threads allows 8. The first descriptor appears twice,
    // to show that it stays usable after a callback.
    FakeEpoll::Get().events = {{Event(every, EPOLLIN), Event(once, EPOLLOUT), Event(raw, EPOLLHUP),
                                Event(unknown, EPOLLIN), Event(every, EPOLLERR)}};
    QV_QVThread* out[16];
    EXPECT_EQ(0, QV_SchdpollAcquire(schedule.get(), out, 16, 0));
    // In the order of the events, with the raw one recorded elsewhere and the unknown one absent.
    std::vector<std::pair<int32_t, uint32_t>> calls = {{11, EPOLLIN}, {12, EPOLLOUT}, {11, EPOLLERR}};
    EXPECT_EQ(calls, seen.calls);
    ASSERT_EQ(1u, seen.raw.size());
    // The raw callback gets the epoll event itself, so it can read the descriptor back from the
    // user pointer.
    EXPECT_EQ(raw, seen.raw[0].data.ptr);
    EXPECT_EQ(uint32_t{EPOLLHUP}, seen.raw[0].events);
    // `once` is left out, as it was freed right after its callback.
    for (PollDesc* pd : {every, raw, unknown}) {
        EXPECT_EQ(0u, pd->readWaiter.load() | pd->writeWaiter.load());
        free(pd);
    }
}

// Deleted descriptors wait on the deferred-free list until a poll step with events or a free
// while nobody polls; a poll step under way keeps them.
TEST_F(FakePolled, DeletedDescriptorsAreFreedAfterThePollStep)
{
    // Allocated with calloc because the layer takes ownership on delete and frees them.
    auto* first = static_cast<PollDesc*>(calloc(1, sizeof(PollDesc)));
    auto* second = static_cast<PollDesc*>(calloc(1, sizeof(PollDesc)));
    EXPECT_EQ(0, QV_SchdpollDel(schedule.get(), 5, first, 0));
    EXPECT_EQ(0, QV_SchdpollDel(schedule.get(), 6, second, 1));
    // Deleting without a descriptor succeeds and puts nothing on the list.
    EXPECT_EQ(0, QV_SchdpollDel(schedule.get(), 6, nullptr, 0));
    // Modes 0 and 1 do not take the fd out of epoll; they only queue the descriptor.
    EXPECT_EQ(std::vector<int>{}, FakeEpoll::Get().ctlOps);
    // New entries go to the front of the list: second, then first.
    EXPECT_EQ(second, schedule->freeHead);
    EXPECT_EQ(first, second->next);
    // An event of a deleted descriptor is still processed before the list is freed.
    FakeEpoll::Get().events = {{Event(first, EPOLLIN)}};
    QV_QVThread* out[4];
    // The descriptor still has to be readable while its event is handled, so the list may be freed
    // only after the whole batch.
    EXPECT_EQ(0, QV_SchdpollAcquire(schedule.get(), out, 4, 0));
    EXPECT_EQ(nullptr, schedule->freeHead);

    auto* third = static_cast<PollDesc*>(calloc(1, sizeof(PollDesc)));
    EXPECT_EQ(0, QV_SchdpollDel(schedule.get(), 7, third, 0));
    // QV_SchdpollFreePd has no argument and works on the current schedule.
    ScopedCurrentSchedule current(schedule.get());
    // Stands for a poll step under way, which might still hold events that point to `third`.
    pthread_mutex_lock(&schedule->mutex);
    QV_SchdpollFreePd();
    EXPECT_EQ(third, schedule->freeHead);
    pthread_mutex_unlock(&schedule->mutex);
    QV_SchdpollFreePd();
    EXPECT_EQ(nullptr, schedule->freeHead);
}

TEST_F(FakePolled, ModeTwoDeleteOfAnUnknownFdReturnsTheErrnoAndQueuesNothing)
{
    FakeEpoll::Get().ctls = {{-1, ENOENT}};
    // On the stack, so it must not get onto the deferred-free list; the empty list below confirms
    // that.
    PollDesc pd{};
    auto lines = Logged([&] { EXPECT_EQ(ENOENT, QV_SchdpollDel(schedule.get(), 9, &pd, 2)); });
    EXPECT_EQ(nullptr, schedule->freeHead);
    // Mode 2 does ask epoll to drop the fd, unlike the two other modes.
    EXPECT_EQ(std::vector<int>{EPOLL_CTL_DEL}, FakeEpoll::Get().ctlOps);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("netpoll del failed, epfd: 100, fd: 9", lines[0].text);
    lines = Logged([&] { EXPECT_EQ(int{SCHDPOLL_ERR_NO_SCHEDULE}, QV_SchdpollDel(nullptr, 9, &pd, 2)); });
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("schedule should not be null", lines[0].text);
}

TEST_F(FakePolled, AddRegistersAWaitDescriptorEdgeTriggeredForBothDirections)
{
    ScopedCurrentSchedule current(schedule.get());
    // Takes only the fd; the netpoll comes from the current schedule set above.
    PollDesc* pd = QV_SchdpollAdd(33);
    ASSERT_NE(nullptr, pd);
    EXPECT_EQ(SCHDPOLL_KIND_WAIT, pd->kind);
    EXPECT_EQ(nullptr, pd->callback);
    ASSERT_EQ(1u, FakeEpoll::Get().ctlEvents.size());
    // Both directions are registered once and for all. Edge triggering keeps a descriptor that is
    // writable most of the time from ending each wait at once.
    EXPECT_EQ(uint32_t{EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET}, FakeEpoll::Get().ctlEvents[0].events);
    EXPECT_EQ(pd, FakeEpoll::Get().ctlEvents[0].data.ptr);
    EXPECT_EQ(100, QV_SchdpollInnerFd());
    // A refused registration leaves nothing allocated.
    FakeEpoll::Get().ctls = {{-1, EBADF}};
    // The add reports failure as null; the reason is in the line.
    auto lines = Logged([&] { EXPECT_EQ(nullptr, QV_SchdpollAdd(34)); });
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(static_cast<unsigned int>(EBADF), lines[0].code);
    // This descriptor was not deleted through the layer, so the test still owns it.
    free(pd);
}

TEST(SchdpollNetpoll, PollAskingForFewerThanTwoThreadsFails)
{
    HandSchedule schedule;
    schedule->netpoll = QV_NetpollCreate();
    ASSERT_NE(nullptr, schedule->netpoll);
    QV_QVThread* out[1];
    // Half of 0 or 1 is no events, and epoll_wait refuses a maximum of 0 with EINVAL. A caller has
    // to offer room for at least two threads.
    for (uint32_t max : {0u, 1u}) {
        auto lines = Logged([&] { EXPECT_EQ(-1, QV_SchdpollAcquire(schedule.get(), out, max, 0)); });
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(static_cast<unsigned int>(EINVAL), lines[0].code);
        EXPECT_EQ("netpoll wait failed, epfd: " + std::to_string(schedule->netpoll->epfd) + ", maxevents: 0",
                  lines[0].text);
    }
}

TEST(SchdpollNetpoll, FirstUseCreatesTheCurrentSchedulesNetpollOnce)
{
    HandSchedule schedule;
    ScopedCurrentSchedule current(schedule.get());
    EXPECT_EQ(0, QV_SchdpollInit());
    Netpoll* netpoll = schedule->netpoll;
    ASSERT_NE(nullptr, netpoll);
    EXPECT_EQ(netpoll->epfd, QV_SchdpollInnerFd());
    // A second call finds the netpoll in place and keeps it. A new one would lose the descriptors
    // registered with the first.
    EXPECT_EQ(0, QV_SchdpollInit());
    EXPECT_EQ(netpoll, schedule->netpoll);
    // Without a current schedule there is no netpoll to use.
    ScopedCurrentSchedule none(nullptr);
    // No netpoll can be found, so the answer is a number that is no descriptor.
    EXPECT_EQ(-1, QV_SchdpollInnerFd());
    auto lines = Logged([] { EXPECT_EQ(nullptr, QV_SchdpollAdd(0)); });
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("netpoll uninited", lines[0].text);
}

TEST(SchdpollNetpoll, ModeTwoDeleteOfAnFdNeverAddedReturnsTheErrno)
{
    HandSchedule schedule;
    schedule->netpoll = QV_NetpollCreate();
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    PollDesc pd{};
    // A real pipe end that was never registered, so the ENOENT comes from the kernel. As the
    // delete failed, the descriptor on the stack is not queued.
    auto lines = Logged([&] { EXPECT_EQ(ENOENT, QV_SchdpollDel(schedule.get(), fds[0], &pd, 2)); });
    EXPECT_EQ(1u, lines.size());
    EXPECT_EQ(nullptr, schedule->freeHead);
    close(fds[0]);
    close(fds[1]);
}

namespace {

// A way to bring about readiness with real descriptors, and the directions that have to be marked
// by it.
struct RealCase {
    const char* name;
    // Returns the fd to register; `trigger` then makes the readiness.
    int (*setup)(int fds[2]);
    void (*trigger)(int fds[2]);
    bool read;
    bool write;
};

// Takes the result of a write that need not be checked, so that the compiler does not warn of an
// unused value.
void Ignore(ssize_t) {}

// All of them are non-blocking, so that the fill and drain loops end with an error instead of
// stopping the test.
const RealCase REAL_CASES[] = {
    {"pipe data", [](int fds[2]) { return pipe2(fds, O_NONBLOCK) == 0 ? fds[0] : -1; },
     [](int fds[2]) { Ignore(write(fds[1], "x", 1)); }, true, false},
    {"pipe hang-up", [](int fds[2]) { return pipe2(fds, O_NONBLOCK) == 0 ? fds[0] : -1; },
     [](int fds[2]) {
         close(fds[1]);
         // Marked as closed, because the clean-up closes each end that is not -1. A number closed
         // twice might by then belong to something else.
         fds[1] = -1;
     },
     true, true},
    {"pipe drained",
     [](int fds[2]) {
         if (pipe2(fds, O_NONBLOCK) != 0) {
             return -1;
         }
         char block[4096] = {};
         // Fills the pipe until it takes no more, so the write end is not writable when it is
         // registered.
         while (write(fds[1], block, sizeof(block)) > 0) {
         }
         return fds[1];
     },
     [](int fds[2]) {
         char block[4096];
         // Reading it empty turns the write end from full to writable, which is the edge to be
         // reported.
         while (read(fds[0], block, sizeof(block)) > 0) {
         }
     },
     false, true},
    {"pipe reader gone", [](int fds[2]) { return pipe2(fds, O_NONBLOCK) == 0 ? fds[1] : -1; },
     [](int fds[2]) {
         close(fds[0]);
         fds[0] = -1;
     },
     true, true},
    {"socket peer gone",
     [](int fds[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) == 0 ? fds[0] : -1; },
     [](int fds[2]) {
         close(fds[1]);
         fds[1] = -1;
     },
     true, true},
    {"eventfd",
     [](int fds[2]) {
         // One descriptor serves both directions. After the small write it is readable and still
         // writable, so both words are marked.
         fds[0] = eventfd(0, EFD_NONBLOCK);
         fds[1] = -1;
         return fds[0];
     },
     [](int fds[2]) {
         // An eventfd takes its number as eight bytes; a shorter write is refused.
         uint64_t one = 1;
         Ignore(write(fds[0], &one, sizeof(one)));
     },
     true, true},
};

} // namespace

TEST(SchdpollNetpoll, RealDescriptorsReadyTheirDirections)
{
    HandSchedule schedule;
    ScopedCurrentSchedule current(schedule.get());
    for (const RealCase& row : REAL_CASES) {
        int fds[2] = {-1, -1};
        int fd = row.setup(fds);
        ASSERT_GE(fd, 0) << row.name;
        PollDesc* pd = QV_SchdpollAdd(fd);
        ASSERT_NE(nullptr, pd) << row.name;
        QV_QVThread* out[8];
        // Epoll reports what is already true when a descriptor is added, for example that an empty
        // socket is writable. This poll uses that up.
        QV_SchdpollAcquire(schedule.get(), out, 8, 0); // the readiness at registration
        // With both words at 0, a mark seen below can only come from the trigger.
        pd->readWaiter.store(0);
        pd->writeWaiter.store(0);
        row.trigger(fds);
        // No thread is parked on the descriptor, so none is returned; the effect is seen in the
        // words alone.
        EXPECT_EQ(0, QV_SchdpollAcquire(schedule.get(), out, 8, 1000)) << row.name;
        EXPECT_EQ(row.read ? SCHDPOLL_WAITER_READY : 0u, pd->readWaiter.load()) << row.name;
        EXPECT_EQ(row.write ? SCHDPOLL_WAITER_READY : 0u, pd->writeWaiter.load()) << row.name;
        // Mode 2 takes the fd out of epoll while it is still open, then queues the descriptor for
        // freeing.
        EXPECT_EQ(0, QV_SchdpollDel(schedule.get(), fd, pd, 2)) << row.name;
        for (int end : fds) {
            if (end >= 0) {
                close(end);
            }
        }
    }
}

namespace {

// Counted globally because the registration passes no user data.
std::atomic<int> gOneShotCalls{0};
void CountOneShot(int32_t, uint32_t, void*)
{
    gOneShotCalls.fetch_add(1);
}

} // namespace

// A kind-2 registration with EPOLLONESHOT: one callback for two events, its descriptor freed once.
TEST(SchdpollCallbacks, OneShotRunsOnceAndIsFreedOnce)
{
    HandSchedule schedule;
    // Callback registrations go to the manager's default schedule, so the hand-built one has to be
    // placed there first.
    ScopedManagerSchedules manager({schedule.get()});
    int efd = eventfd(0, EFD_NONBLOCK);
    ASSERT_GE(efd, 0);
    PollDesc* pd = QV_SchdpollCallbackAdd(efd, EPOLLIN | EPOLLONESHOT, CountOneShot, nullptr, SCHDPOLL_KIND_ONESHOT);
    ASSERT_NE(nullptr, pd);
    // There was no netpoll before; the registration created it.
    ASSERT_NE(nullptr, schedule->netpoll);
    uint64_t one = 1;
    QV_QVThread* out[4];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(8, write(efd, &one, sizeof(one)));
        // The second poll should find nothing, so it waits only 50 ms, long enough for a wrong
        // second event to show.
        QV_SchdpollAcquire(schedule.get(), out, 4, i == 0 ? 1000 : 50);
    }
    // EPOLLONESHOT disables the fd after its first event. This is what keeps the kernel from
    // reporting a pointer to the descriptor freed after that event.
    EXPECT_EQ(1, gOneShotCalls.load());
    close(efd);
}

namespace {
// Shared by the two callbacks below, which are registered with null user data and so need a global
// place.
CallbackSeen gSeen;
void SeeEvent(int32_t fd, uint32_t events, void*)
{
    gSeen.calls.push_back({fd, events});
}
void SeeRaw(struct epoll_event* event, void*)
{
    gSeen.raw.push_back(*event);
}
} // namespace

TEST(SchdpollCallbacks, EveryEventAndRawCallbacksOnARealNetpoll)
{
    HandSchedule schedule;
    ScopedManagerSchedules manager({schedule.get()});
    // Emptied first, in case the test is repeated in the same process.
    gSeen = CallbackSeen{};
    int every = eventfd(0, EFD_NONBLOCK);
    int raw = eventfd(0, EFD_NONBLOCK);
    PollDesc* everyPd = QV_SchdpollCallbackAdd(every, EPOLLIN, SeeEvent, nullptr, SCHDPOLL_KIND_CALLBACK);
    PollDesc* rawPd = QV_SchdpollCallbackAdd(raw, EPOLLIN, SchdpollRawAsCallback(SeeRaw), nullptr, SCHDPOLL_KIND_RAW);
    ASSERT_NE(nullptr, everyPd);
    ASSERT_NE(nullptr, rawPd);
    EXPECT_EQ(every, everyPd->fd);
    uint64_t one = 1;
    QV_QVThread* out[4];
    for (int i = 0; i < 2; ++i) {
        // The eventfd is never read, so it stays readable; each write is still a new edge and
        // brings another callback.
        ASSERT_EQ(8, write(every, &one, sizeof(one)));
        QV_SchdpollAcquire(schedule.get(), out, 4, 1000);
    }
    ASSERT_EQ(8, write(raw, &one, sizeof(one)));
    QV_SchdpollAcquire(schedule.get(), out, 4, 1000);
    std::vector<std::pair<int32_t, uint32_t>> calls = {{every, EPOLLIN}, {every, EPOLLIN}};
    EXPECT_EQ(calls, gSeen.calls);
    ASSERT_EQ(1u, gSeen.raw.size());
    EXPECT_EQ(rawPd, gSeen.raw[0].data.ptr);
    // Both kinds stay registered after their callbacks, so they must be deleted explicitly, and
    // before their fds are closed.
    EXPECT_EQ(0, QV_SchdpollDel(schedule.get(), every, everyPd, 2));
    EXPECT_EQ(0, QV_SchdpollDel(schedule.get(), raw, rawPd, 2));
    close(every);
    close(raw);
}

TEST(SchdpollCallbacks, RegistrationsWithoutADefaultScheduleOrFunctionAreRefused)
{
    // One refused call, with the code and text of the single line it has to log.
    struct Refusal {
        const char* name;
        // A plain function pointer, so the lambdas in the table can capture nothing and hold their
        // own checks.
        void (*call)();
        unsigned int code;
        const char* text;
    };
    const Refusal refusals[] = {
        {"callback without schedule",
         [] { EXPECT_EQ(nullptr, QV_SchdpollCallbackAdd(0, EPOLLIN, CountOneShot, nullptr, 1)); },
         SCHDPOLL_ERR_NO_SCHEDULE, "schedule should not be null"},
        {"notify without function", [] { EXPECT_EQ(nullptr, QV_SchdpollNotifyAdd(0, EPOLLIN, nullptr, nullptr)); },
         SCHDPOLL_ERR_NULL_FUNC, "func should not be null"},
        {"notify without schedule", [] { EXPECT_EQ(nullptr, QV_SchdpollNotifyAdd(0, EPOLLIN, CountOneShot, nullptr)); },
         SCHDPOLL_ERR_NO_SCHEDULE, "schedule should not be null"},
        {"notify delete without descriptor",
         [] { EXPECT_EQ(int{SCHDPOLL_ERR_NULL_PD}, QV_SchdpollNotifyDel(0, nullptr)); }, SCHDPOLL_ERR_NULL_PD,
         "pd should not be null"},
        {"notify delete without schedule",
         [] {
             PollDesc pd{};
             EXPECT_EQ(int{SCHDPOLL_ERR_NO_SCHEDULE}, QV_SchdpollNotifyDel(0, &pd));
         },
         SCHDPOLL_ERR_NO_SCHEDULE, "schedule should not be null"},
        {"notify thread not created",
         [] {
             PollNotifyRecord record{0, 0, CountOneShot, nullptr};
             // The callback returns 0 although no thread could be made. The event mask is stored
             // in the record first, where the new thread would read it.
             EXPECT_EQ(0, QV_SchdpollNotifyCallback(0, EPOLLIN, &record));
             EXPECT_EQ(uint32_t{EPOLLIN}, record.events);
         },
         QV_SCHED_ERR_THREAD_CREATE, "QVThreadNew failed"},
        {"notify thread without function",
         [] {
             PollNotifyRecord record{0, 0, nullptr, nullptr};
             // The thread's entry function is called directly here; without a function it logs and
             // ends instead of jumping to null.
             EXPECT_EQ(nullptr, QV_SchdpollCallbackQVThread(&record));
         },
         SCHDPOLL_ERR_NULL_FUNC, "func should not be null"},
    };
    // The refusals depend on this: a default schedule left by another test would let the
    // registrations go through.
    ASSERT_EQ(nullptr, QV_GScheduleManager.defaultSchedule);
    for (const Refusal& row : refusals) {
        auto lines = Logged(row.call);
        ASSERT_EQ(1u, lines.size()) << row.name;
        EXPECT_EQ(LOG_LEVEL_ERROR, lines[0].level) << row.name;
        EXPECT_EQ(row.code, lines[0].code) << row.name;
        EXPECT_EQ(row.text, lines[0].text) << row.name;
        // The line must come from the poll layer itself and not from a layer below it.
        EXPECT_EQ("schdpoll.cpp", BaseName(lines[0].file)) << row.name;
    }
}

// The registration goes into the default schedule's netpoll, which is created for it even when
// the caller's current schedule is another one.
TEST(SchdpollCallbacks, CallbackAddCreatesTheDefaultSchedulesNetpoll)
{
    HandSchedule fallback;
    HandSchedule current;
    // The first schedule in the list becomes the default one.
    ScopedManagerSchedules manager({fallback.get(), current.get()});
    ScopedCurrentSchedule on(current.get());
    int efd = eventfd(0, EFD_NONBLOCK);
    PollDesc* pd = QV_SchdpollCallbackAdd(efd, EPOLLIN, CountOneShot, nullptr, SCHDPOLL_KIND_CALLBACK);
    ASSERT_NE(nullptr, pd);
    EXPECT_NE(nullptr, fallback->netpoll);
    EXPECT_EQ(nullptr, current->netpoll);
    // A second add of the same fd is refused, which proves that the first went into this netpoll.
    // Logged takes the line so that it does not spill into the output.
    Logged([&] { EXPECT_EQ(EEXIST, QV_NetpollAdd(fallback->netpoll, efd, nullptr, EPOLLIN)); });
    // A refused registration frees its descriptor and says so after the netpoll's own line.
    auto lines = Logged([] { EXPECT_EQ(nullptr, QV_SchdpollCallbackAdd(-1, EPOLLIN, CountOneShot, nullptr, 1)); });
    // Two layers report the failure: the netpoll with its numbers, then the poll layer, with the
    // same errno.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(static_cast<unsigned int>(EBADF), lines[1].code);
    EXPECT_EQ("NetpollAdd failed", lines[1].text);
    // So does a refused notify registration, with its record (ASan sees a leak otherwise).
    lines = Logged([] { EXPECT_EQ(nullptr, QV_SchdpollNotifyAdd(-1, EPOLLIN, CountOneShot, nullptr)); });
    EXPECT_EQ(2u, lines.size());
    // Deleted through the schedule it was registered with, since the fd is unknown to the current
    // one.
    EXPECT_EQ(0, QV_SchdpollDel(fallback.get(), efd, pd, 2));
    close(efd);
}
