// The thread entry points on the runtime's own schedule: handles that outlive their threads,
// ids, states, names, Thread objects, futures, snapshots, sleeping, the exclusive scope and the
// program's arguments. The runtime's schedule and hooks are process-wide: a program of its own.
#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/command_line.h"
#include "platform/runtime/runtime_concurrency.h"
#include "platform/runtime/vcc_test_control.h"
#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/waitqueue.h"
#include "tests/support/spin_until.h"

using QvTest::SpinUntil;

namespace {

using Clock = std::chrono::steady_clock;

// Runs a closure as the entry of a runtime thread; the closure outlives the thread.
struct Body {
    // Runs on the user thread. What it captures by reference must live until done has been counted
    // down.
    std::function<void()> run;
    // Reports that run has returned, not that the thread has ended; tests that need the end wait
    // for the thread's state as well.
    std::latch done{1};
};

void* RunBody(void* arg)
{
    auto* body = static_cast<Body*>(arg);
    body->run();
    // The last touch of the body: a test waiting on the latch may destroy it from here on.
    body->done.count_down();
    return nullptr;
}

// Gives null if no thread could be started. Otherwise the body must stay in place until its latch
// is down, since the thread holds just a pointer to it.
void* Start(Body* body)
{
    return QV_VCC_NewQVThread(RunBody, body, 0);
}

// Waits until the handle reports the thread ended.
void WaitEnded(void* handle)
{
    // State 0 means ended. The handle can be asked even after that, which is what lets this poll
    // work.
    SpinUntil("the thread to end", [&] { return QV_VRT_GetQVThreadState(handle) == 0; });
}

// A gate user threads park on until it opens.
struct Gate {
    Waitqueue queue;
    std::atomic<bool> open{false};
    Gate() { QV_WaitqueueNew(&queue); }
    static bool IsOpen(void* arg) { return static_cast<Gate*>(arg)->open.load(); }
    // Passing IsOpen to the park lets the gate be checked as part of parking, so a thread that
    // arrives after the opening need not stop.
    void Pass() { QV_WaitqueuePark(&queue, WAITQUEUE_NO_TIMEOUT, IsOpen, this, false); }
    void Open()
    {
        // The flag is set before anyone is woken, so a thread checking the gate after its wake-up
        // finds it open.
        open = true;
        while (QV_WaitqueueWakeAll(&queue, nullptr, nullptr) == 0) {
        }
    }
};

TypeInfo g_rawArray{.name = "RawArray", .kind = VorneRuntime::TypeKind::RawArray, .size = 8};
TypeInfo g_threadObjectType{.name = "test:ThreadObject", .kind = VorneRuntime::TypeKind::Class, .size = 16};

// Reads by the stored length, 64 bits at byte 8, so zero bytes inside the data are kept.
std::string Bytes(void* rawArray)
{
    auto* base = static_cast<char*>(rawArray);
    return std::string(base + 16, static_cast<size_t>(*reinterpret_cast<int64_t*>(base + 8)));
}

template <typename Element>
Element* Elements(void* rawArray)
{
    return reinterpret_cast<Element*>(static_cast<char*>(rawArray) + 16);
}

int64_t Length(void* rawArray)
{
    return *reinterpret_cast<int64_t*>(static_cast<char*>(rawArray) + 8);
}

std::string NameOf(void* handle)
{
    char buffer[64] = {};
    // The string is built from the returned length and not up to the first zero byte, so names
    // that contain one can be compared. Names in these tests stay well below the 64 bytes.
    int64_t length = QvStandIn_QVThreadName(handle, buffer, sizeof(buffer));
    return std::string(buffer, static_cast<size_t>(length));
}

class RuntimeThreads : public ::testing::Test {
protected:
    // Brings up the runtime's schedule once, before the first test of the suite starts a thread on
    // it.
    static void SetUpTestSuite() { VorneRuntime::RuntimeConcurrency(); }
};

} // namespace

TEST_F(RuntimeThreads, StatesThroughAThreadsLife)
{
    Gate gate;
    // Starts at -1, which is no state, so a thread that did not report its own state cannot pass
    // the check.
    std::atomic<int32_t> stateInside{-1};
    std::atomic<void*> selfHandle{nullptr};
    Body body{[&] {
        selfHandle = QV_VRT_GetCurrentQVThread();
        stateInside = QV_VRT_GetQVThreadState(selfHandle.load());
        gate.Pass();
    }};
    void* handle = Start(&body);
    ASSERT_NE(nullptr, handle);
    // The new thread may be waiting to run, running or already parked at this point, so any state
    // but ended is right.
    int32_t atStart = QV_VRT_GetQVThreadState(handle);
    EXPECT_TRUE(atStart == 1 || atStart == 2 || atStart == 3) << atStart;
    // State 3 is parked. The body stores its handle and state before it reaches the gate, so both
    // can be checked after this wait.
    SpinUntil("the thread to park", [&] { return QV_VRT_GetQVThreadState(handle) == 3; });
    EXPECT_EQ(handle, selfHandle.load());
    // A thread that asks about itself is running, hence 2.
    EXPECT_EQ(2, stateInside.load());
    gate.Open();
    body.done.wait();
    WaitEnded(handle);
    // The thread is gone by now, yet its handle must still know the id.
    EXPECT_NE(-1, QV_VRT_GetQVThreadId(handle));
    EXPECT_EQ(nullptr, QV_VRT_GetCurrentQVThread()) << "the test's own thread is no user thread";
}

// Records are reused as soon as threads end; an old handle keeps its id and reports the end.
TEST_F(RuntimeThreads, HandlesOfEndedThreadsNeverReportAnother)
{
    constexpr int THREADS = 1000;
    std::vector<Body> bodies(THREADS);
    // A 0 stands for an id not reported yet; the querier skips its comparison in that case.
    std::vector<std::atomic<int64_t>> seenInside(THREADS);
    std::vector<void*> handles(THREADS, nullptr);
    // Counts the handles that may be read. The querier stays below it, so it does not touch a slot
    // that is still being filled.
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread querier([&] {
        // Remembers which threads were seen ended: if such a handle later shows another state, it
        // has begun to speak for a different thread.
        std::vector<bool> ended(THREADS, false);
        while (!stop.load()) {
            int known = started.load();
            for (int i = 0; i < known; ++i) {
                int32_t state = QV_VRT_GetQVThreadState(handles[i]);
                int64_t inside = seenInside[i].load();
                // A reading is wrong if the id is lost, differs from what the thread saw inside,
                // the state comes back after the end, or it lies outside 0 to 3.
                if (QV_VRT_GetQVThreadId(handles[i]) == -1 ||
                    (inside != 0 && inside != QV_VRT_GetQVThreadId(handles[i])) || (ended[i] && state != 0) ||
                    state < 0 || state > 3) {
                    wrong.fetch_add(1);
                }
                ended[i] = ended[i] || state == 0;
            }
        }
    });
    // In waves, so that a 32-bit address space holds every live thread's stack.
    constexpr int WAVE = 50;
    std::set<int64_t> ids;
    int made = 0;
    // made equals wave only if the earlier waves were complete. If the thread with index 72 cannot
    // start, made stays 72, the next wave is 100, and the loop ends.
    for (int wave = 0; wave < THREADS && made == wave; wave += WAVE) {
        for (int i = wave; i < wave + WAVE; ++i) {
            bodies[i].run = [&, i] { seenInside[i] = QV_VRT_GetQVThreadId(QV_VRT_GetCurrentQVThread()); };
            handles[i] = Start(&bodies[i]);
            if (handles[i] == nullptr) {
                // A break and not an assertion: returning from the test here would destroy the
                // querier while it is still joinable, which ends the program.
                break;
            }
            // Stored after the handle is in its slot, so the querier finds it there once it sees
            // the new count.
            started.store(++made);
        }
        for (int i = wave; i < made; ++i) {
            bodies[i].done.wait();
            WaitEnded(handles[i]);
            ids.insert(QV_VRT_GetQVThreadId(handles[i]));
            EXPECT_EQ(seenInside[i].load(), QV_VRT_GetQVThreadId(handles[i]));
        }
    }
    stop = true;
    // Joined before the assertion below, which may leave the test.
    querier.join();
    ASSERT_EQ(THREADS, made) << "a thread could not be started";
    EXPECT_EQ(0, wrong.load());
    // Records are reused across the waves but ids must not be: 1000 threads need 1000 different
    // ones.
    EXPECT_EQ(static_cast<size_t>(THREADS), ids.size());
    EXPECT_EQ(0u, ids.count(-1));
}

TEST_F(RuntimeThreads, NamesAreCopiedByLength)
{
    Gate gate;
    Body body{[&] { gate.Pass(); }};
    void* handle = Start(&body);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ("", NameOf(handle));
    char bytes[] = "worker-7XYZ";
    // The length 8 cuts the text after "worker-7"; the XYZ behind it must not show up.
    QV_VRT_SetQVThreadName(handle, reinterpret_cast<const uint8_t*>(bytes), 8);
    std::memset(bytes, '!', sizeof(bytes)); // the name is a copy
    EXPECT_EQ("worker-7", NameOf(handle));
    const uint8_t withNul[] = {'a', 0, 'b'};
    QV_VRT_SetQVThreadName(handle, withNul, 3);
    EXPECT_EQ(std::string("a\0b", 3), NameOf(handle));
    // Null with length 0 clears the name.
    QV_VRT_SetQVThreadName(handle, nullptr, 0);
    EXPECT_EQ("", NameOf(handle));
    gate.Open();
    body.done.wait();
    WaitEnded(handle);
}

// Each thread binds its own object; a record reused by a later thread starts without one.
TEST_F(RuntimeThreads, OneThreadObjectPerUserThread)
{
    constexpr int THREADS = 50;
    // Only the addresses matter; the values are not read.
    int objects[THREADS];
    std::atomic<int> failures{0};
    for (int i = 0; i < THREADS; ++i) {
        // One thread at a time, ended before the next starts, which gives later threads the chance
        // to get a used record.
        Body body{[&, i] {
            // Must be taken before the object is set: it shows that nothing is left from an
            // earlier thread.
            bool fresh = !QV_VCC_IsThreadObjectInited() && QV_VCC_GetCurrentQVThreadObject() == nullptr;
            QV_VCC_SetCurrentQVThreadObject(&objects[i]);
            if (!fresh || !QV_VCC_IsThreadObjectInited() || QV_VCC_GetCurrentQVThreadObject() != &objects[i]) {
                failures.fetch_add(1);
            }
        }};
        void* handle = Start(&body);
        ASSERT_NE(nullptr, handle);
        body.done.wait();
        WaitEnded(handle);
    }
    EXPECT_EQ(0, failures.load());
    QV_VCC_SetCurrentQVThreadObject(&objects[0]); // off a user thread: nothing to bind to
    EXPECT_FALSE(QV_VCC_IsThreadObjectInited());
}

// The mark-only pass reaches a thread's object through the thread's record.
TEST_F(RuntimeThreads, TheCollectorsPassReachesThreadObjects)
{
    QvStandIn_AddGCKnownTypeInfo(&g_threadObjectType);
    Gate gate;
    std::atomic<bool> bound{false};
    // Made before the first pass but bound after it, so the two passes differ in whether a thread
    // leads to it.
    void* object = QV_VCC_NewObject(&g_threadObjectType, static_cast<int64_t>(g_threadObjectType.size));
    Body body{[&] {
        QV_VCC_SetCurrentQVThreadObject(object);
        bound = true;
        gate.Pass();
    }};
    ASSERT_TRUE(QvStandIn_RequestGC(7));
    // The baseline: other objects may be reached as well, so the test looks for a difference of
    // exactly one.
    const uint64_t before = QvStandIn_LastGCPass().reachedObjects;
    void* handle = Start(&body);
    ASSERT_NE(nullptr, handle);
    // Both conditions together mean that the object is bound and the thread is parked at the gate,
    // where it keeps the object while the pass runs.
    SpinUntil("the object to be bound", [&] { return bound.load() && QV_VRT_GetQVThreadState(handle) == 3; });
    ASSERT_TRUE(QvStandIn_RequestGC(7));
    EXPECT_EQ(before + 1, QvStandIn_LastGCPass().reachedObjects);
    gate.Open();
    body.done.wait();
    WaitEnded(handle);
}

TEST_F(RuntimeThreads, NoThreadUnderInjectedFailure)
{
    Body body{[] {}};
    QvStandIn_FailNextQVThreads(1);
    EXPECT_EQ(nullptr, Start(&body));
    // The same body can be used again because the failed start did not run it; its latch allows a
    // single count.
    void* handle = Start(&body);
    ASSERT_NE(nullptr, handle);
    body.done.wait();
    WaitEnded(handle);
}

namespace {

// A future object: its header word, the package's three fields and the runtime's part. Futures
// are never freed (a time-out's callback may still touch the queue after the waiter returned):
// the tests' futures are static.
struct alignas(16) FutureObject {
    // The size is rounded up to the alignment: with an 8-byte word 168 bytes become 176, and so do
    // the 164 with a 4-byte word.
    unsigned char bytes[sizeof(uintptr_t) + 160];
};

} // namespace

TEST_F(RuntimeThreads, NotifyAllWakesEveryWaiter)
{
    constexpr int WAITERS = 8;
    static FutureObject future;
    QV_VCC_FutureInit(&future);
    std::vector<Body> bodies(WAITERS);
    std::vector<void*> handles;
    std::atomic<int> completeSeen{0};
    for (auto& body : bodies) {
        body.run = [&] { completeSeen += QV_VCC_FutureWait(&future, INT64_MAX) ? 1 : 0; };
        handles.push_back(Start(&body));
        ASSERT_NE(nullptr, handles.back());
    }
    for (void* handle : handles) {
        // Without this wait a late thread could find the future complete and return without having
        // been woken, and the test would prove less than its name says.
        SpinUntil("the waiters to park", [&] { return QV_VRT_GetQVThreadState(handle) == 3; });
    }
    EXPECT_FALSE(QV_VCC_FutureIsComplete(&future));
    // 1000 * 1000 nanoseconds are one millisecond. The future is not complete yet, so the wait
    // must run out and answer false.
    EXPECT_FALSE(QV_VCC_FutureWait(&future, 1000 * 1000)) << "off a user thread, bounded";
    QV_VCC_FutureNotifyAll(&future);
    EXPECT_TRUE(QV_VCC_FutureIsComplete(&future));
    for (size_t i = 0; i < handles.size(); ++i) {
        bodies[i].done.wait();
        WaitEnded(handles[i]);
    }
    // Each waiter adds 1 only for a true answer, so the sum shows that all eight saw the
    // completion and not a time-out.
    EXPECT_EQ(WAITERS, completeSeen.load());
    EXPECT_TRUE(QV_VCC_FutureWait(&future, INT64_MAX)) << "complete: no wait";
    EXPECT_TRUE(QV_VCC_FutureWait(&future, 0));
}

TEST_F(RuntimeThreads, ATimedFutureWaitEndsAtItsTimeOut)
{
    static FutureObject future;
    QV_VCC_FutureInit(&future);
    constexpr auto TIMEOUT = std::chrono::milliseconds(30);
    // Starts as true, so the false checked below must come from the wait.
    std::atomic<bool> result{true};
    Clock::duration waited{};
    Body body{[&] {
        Clock::time_point start = Clock::now();
        result = QV_VCC_FutureWait(&future, std::chrono::nanoseconds(TIMEOUT).count());
        // A plain variable is enough: the test reads it after the latch, which is counted down
        // after this write.
        waited = Clock::now() - start;
    }};
    void* handle = Start(&body);
    ASSERT_NE(nullptr, handle);
    body.done.wait();
    EXPECT_FALSE(result.load());
    EXPECT_GE(waited, TIMEOUT);
    // A negative time-out on an incomplete future is answered with false too.
    EXPECT_FALSE(QV_VCC_FutureWait(&future, -1));
    WaitEnded(handle);
}

namespace SnapshotFrames {

// Kept out of line so that it has a frame of its own, and its name, in the trace.
__attribute__((noinline)) void TakeSnapshot(ThreadSnapshotInfo* info)
{
    QV_VCC_GetCurrentThreadSnapshot(info, &g_rawArray, &g_rawArray);
    // Work after the call keeps it from becoming a tail call, which would drop this frame from the
    // stack.
    asm volatile("" : : "r"(info) : "memory");
}

__attribute__((noinline)) void CallerOfTakeSnapshot(ThreadSnapshotInfo* info)
{
    TakeSnapshot(info);
    asm volatile("" : : "r"(info) : "memory");
}

} // namespace SnapshotFrames

TEST_F(RuntimeThreads, TheCallersSnapshotDecodesItsFrames)
{
    ThreadSnapshotInfo info{};
    void* handle = nullptr;
    Body body{[&] {
        handle = QV_VRT_GetCurrentQVThread();
        QV_VRT_SetQVThreadName(handle, reinterpret_cast<const uint8_t*>("snap"), 4);
        // The snapshot describes its caller, so it has to be taken on the user thread itself; info
        // outlives the body.
        SnapshotFrames::CallerOfTakeSnapshot(&info);
    }};
    void* started = Start(&body);
    ASSERT_NE(nullptr, started);
    body.done.wait();
    EXPECT_EQ(started, handle);
    EXPECT_EQ(QV_VRT_GetQVThreadId(handle), info.id);
    EXPECT_EQ(2, info.state);
    EXPECT_EQ("snap", Bytes(info.name));
    // Frames further out belong to the body and the runtime and are left unchecked, so two is a
    // lower bound.
    ASSERT_GE(Length(info.stackTrace), 2);
    auto* frames = Elements<StackTraceData>(info.stackTrace);
    // Innermost first: the function that asks for the snapshot, then its caller.
    const char* names[] = {"TakeSnapshot", "CallerOfTakeSnapshot"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(names[i], Bytes(frames[i].methodName));
        // A C++ namespace is no package class: the frame reads as a free function.
        EXPECT_EQ("", Bytes(frames[i].className));
        // The file's name without its directories, whatever path it was built from.
        EXPECT_EQ("vcc_qvthreads_test.cpp", Bytes(frames[i].fileName));
        EXPECT_GT(frames[i].lineNumber, 0);
    }
    WaitEnded(handle);
}

TEST_F(RuntimeThreads, OneSnapshotRecordPerLiveUserThread)
{
    constexpr int THREADS = 4;
    Gate gate;
    std::vector<Body> bodies(THREADS);
    std::vector<void*> handles;
    for (int i = 0; i < THREADS; ++i) {
        bodies[i].run = [&] { gate.Pass(); };
        handles.push_back(Start(&bodies[i]));
        ASSERT_NE(nullptr, handles.back());
        std::string name = "parked-" + std::to_string(i);
        // The name is a local of this loop and gone after the round, so the thread must have its
        // own copy.
        QV_VRT_SetQVThreadName(handles.back(), reinterpret_cast<const uint8_t*>(name.data()), name.size());
    }
    for (void* handle : handles) {
        // Every thread must be parked before the snapshot, because the check below expects state 3
        // in its record.
        SpinUntil("the threads to park", [&] { return QV_VRT_GetQVThreadState(handle) == 3; });
    }
    void* all = QV_VCC_GetAllThreadSnapshot(&g_rawArray, &g_rawArray, &g_rawArray);
    EXPECT_EQ(&g_rawArray, *static_cast<TypeInfo**>(all));
    std::multiset<int64_t> ids;
    // Other user threads may be alive too, so the number of records is not fixed, and the test's
    // own threads are looked up by id below.
    for (int64_t i = 0; i < Length(all); ++i) {
        const ThreadSnapshotInfo& info = Elements<ThreadSnapshotInfo>(all)[i];
        ids.insert(info.id);
        // Unlike the snapshot a thread takes of itself, these records have empty traces.
        EXPECT_EQ(0, Length(info.stackTrace));
        EXPECT_EQ(&g_rawArray, *static_cast<TypeInfo**>(info.name));
    }
    // The multiset keeps duplicates and the set drops them, so equal sizes mean that no id came
    // twice.
    EXPECT_EQ(ids.size(), std::set<int64_t>(ids.begin(), ids.end()).size()) << "one record per thread";
    for (int i = 0; i < THREADS; ++i) {
        SCOPED_TRACE(i);
        bool found = false;
        for (int64_t r = 0; r < Length(all); ++r) {
            const ThreadSnapshotInfo& info = Elements<ThreadSnapshotInfo>(all)[r];
            if (info.id == QV_VRT_GetQVThreadId(handles[i])) {
                found = true;
                EXPECT_EQ(3, info.state);
                EXPECT_EQ("parked-" + std::to_string(i), Bytes(info.name));
            }
        }
        EXPECT_TRUE(found);
    }
    gate.Open();
    for (int i = 0; i < THREADS; ++i) {
        bodies[i].done.wait();
        WaitEnded(handles[i]);
    }
}

TEST_F(RuntimeThreads, SleepOfTheLongestTimeStillSleepsAfterASecond)
{
    std::atomic<QV_QVThread*> self{nullptr};
    std::atomic<bool> returned{false};
    Body body{[&] {
        // Stored before the sleep, so it is set once the thread is seen parked; it is needed to
        // wake the thread from outside.
        self = QV_QVThreadSelf();
        QV_VRT_Sleep(INT64_MAX);
        returned = true;
    }};
    void* handle = Start(&body);
    ASSERT_NE(nullptr, handle);
    SpinUntil("the sleeper to park", [&] { return QV_VRT_GetQVThreadState(handle) == 3; });
    // Adding INT64_MAX to the current time can overflow into a deadline in the past, which would
    // end the sleep at once. A second is ample to notice that.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(3, QV_VRT_GetQVThreadState(handle));
    EXPECT_EQ(0, QV_QVThreadReady(self.load())); // woken early, the sleep ends
    body.done.wait();
    EXPECT_TRUE(returned.load());
    WaitEnded(handle);
}

namespace {

// The two words of a closure as it lies in memory: the code, and the environment that is passed to
// it as an argument.
struct ClosureWords {
    const void* function;
    void* environment;
};

void BodyFunction(void* environment)
{
    ++*static_cast<int*>(environment);
}

// The runner: its environment counts its calls; it calls the body closure it is given.
void RunnerFunction(void* environment, ClosureWords body)
{
    ++*static_cast<int*>(environment);
    // The const has to be cast away first, since reinterpret_cast cannot remove it on the way to a
    // function pointer.
    reinterpret_cast<void (*)(void*)>(const_cast<void*>(body.function))(body.environment);
}

} // namespace

TEST_F(RuntimeThreads, TheExclusiveScopeRunsTheBodyOnceThroughTheRunner)
{
    int runnerCalls = 0;
    int bodyCalls = 0;
    ClosureWords runner{reinterpret_cast<const void*>(RunnerFunction), &runnerCalls};
    ClosureWords body{reinterpret_cast<const void*>(BodyFunction), &bodyCalls};
    // Both closures are passed by address, while the runner gets the body's two words by value.
    // The separate counters tell a skipped runner from a body run twice.
    QV_VCC_ExclusiveScope(&runner, &body);
    EXPECT_EQ(1, runnerCalls);
    EXPECT_EQ(1, bodyCalls);
}

// The constructor's argv (test flags included: the test framework removes its own later) and
// the /proc fallback agree, argv[0] first.
TEST(CommandLine, ArgsEqualArgv)
{
    auto** args = static_cast<char**>(QV_VRT_GetCommandLineArgs());
    char** fromProc = VorneRuntime::CommandLineArgsFromProc();
    ASSERT_NE(nullptr, args[0]);
    EXPECT_STREQ(program_invocation_name, args[0]);
    size_t count = 0;
    // Both lists end with a null pointer. They are walked together, and the check after the loop
    // catches extra arguments in the second.
    for (; args[count] != nullptr; ++count) {
        ASSERT_NE(nullptr, fromProc[count]);
        EXPECT_STREQ(fromProc[count], args[count]);
    }
    EXPECT_EQ(nullptr, fromProc[count]);
    // At least as many, not equal: the framework's list may have lost its own flags by now.
    EXPECT_GE(count, testing::internal::GetArgvs().size());
}

TEST(CommandLine, ParsesProcCmdline)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> args;
    };
    // Each zero byte ends an argument, so two in a row give an empty one, and a last argument
    // without its zero still counts. No bytes give no arguments, but a single zero byte gives one
    // empty argument. The lengths are explicit because a string built from the literal alone would
    // stop at the first zero.
    const Case cases[] = {
        {"", {}},
        {std::string("prog\0", 5), {"prog"}},
        {std::string("prog\0-x\0\0last\0", 14), {"prog", "-x", "", "last"}},
        {std::string("prog\0cut", 8), {"prog", "cut"}},
        {std::string("\0", 1), {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.args, VorneRuntime::ParseCommandLine(c.bytes.data(), c.bytes.size()));
    }
}
