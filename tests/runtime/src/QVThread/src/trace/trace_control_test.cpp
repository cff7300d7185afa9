// Start, stop and the reader: refusals with their lines, the reader's header and park, a second
// reader, the stop's hand-over with the reader, the hooks after a stop, a spurious wake-up of
// the reader, a reader during the stop's wait for writers, starts racing a stop, the footer's
// tick rate, the start events of a start on a user thread, and writers late for a stop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/src/QVThread/src/basetime.h"
#include "tests/runtime/src/QVThread/src/trace/trace_support.h"

using namespace Quorvel::TraceTesting;
using namespace Quorvel::Scheduler::Testing;
using Texts = std::vector<std::string>;

namespace {

bool HooksInstalled()
{
    QV_TraceHooks& hooks = QV_GScheduleManager.traceHooks;
    return hooks.traceDeregister.load() != nullptr && hooks.traceStart.load() != nullptr &&
        hooks.traceStop.load() != nullptr && hooks.traceEvent.load() != nullptr && hooks.traceDump.load() != nullptr &&
        hooks.traceReaderGet.load() != nullptr;
}

bool HooksCleared()
{
    QV_TraceHooks& hooks = QV_GScheduleManager.traceHooks;
    return hooks.traceDeregister.load() == nullptr && hooks.traceStart.load() == nullptr &&
        hooks.traceStop.load() == nullptr && hooks.traceEvent.load() == nullptr && hooks.traceDump.load() == nullptr &&
        hooks.traceReaderGet.load() == nullptr;
}

void ExpectValid(const std::vector<uint8_t>& stream)
{
    auto checked = CheckStream(stream);
    EXPECT_TRUE(checked->status.ok) << checked->status.offset << ": " << checked->status.message;
}

} // namespace

TEST(TraceControl, StartWhileOnAndStopWhileOffAreRefused)
{
    LogCapture log;
    {
        TraceSession session;
        ASSERT_TRUE(session.Started());
        EXPECT_FALSE(QV_TraceStart(2));
        EXPECT_EQ(Texts{"trace is already start"}, log.Texts(TRACE_ERR_ALREADY_STARTED));
        EXPECT_EQ(1, TraceLoad(TraceState().on));
        // A stop off a user thread could never park for the reader.
        EXPECT_FALSE(QV_TraceStop());
        EXPECT_EQ(Texts{"trace stop is not on a user thread"}, log.Texts(TRACE_ERR_NOT_QVTHREAD));
        ASSERT_TRUE(session.Stop());
        ExpectValid(session.Stream());
    }
    EXPECT_FALSE(QV_TraceStop());
    EXPECT_EQ(Texts{"trace is already stop"}, log.Texts(TRACE_ERR_ALREADY_STOPPED));
}

namespace {

// A trace with its reader parked after the header.
class ParkedReader : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session_.Started());
        reader_ = std::make_unique<TraceReader>(session_.Schedule(), file_.Path());
        // The first dump is the header alone; the second parks while no buffer is full.
        SpinUntil("the trace reader to park", [&] { return reader_->Parked(); });
        ASSERT_EQ(std::vector<int32_t>{32}, reader_->ChunkSizes());
    }

    LogCapture log_;
    TraceSession session_;
    TempFile file_{"reader"};
    std::unique_ptr<TraceReader> reader_;
};

} // namespace

TEST_F(ParkedReader, SecondReaderIsRefusedAndTheStopHandsOver)
{
    EXPECT_FALSE(QV_TraceReaderAvailable());
    EXPECT_EQ(nullptr, QV_TraceReaderGet());
    const void* second = &second;
    int32_t length = -1;
    {
        QVThreadTask other(session_.Schedule(), [&] { second = QV_TraceDump(&length); });
    }
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(Texts{"ReadTrace called from multiple goroutines simultaneously"}, log_.Texts(TRACE_ERR_SECOND_READER));
    EXPECT_TRUE(reader_->Parked());

    // The stopper returns only once the reader has had every chunk and then its null.
    ASSERT_TRUE(StopOnUserThread(session_.Schedule()));
    std::vector<int32_t> chunks = reader_->ChunkSizes();
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_TRUE(TraceState().footerWritten);
    reader_->Wait();
    std::vector<uint8_t> stream = file_.Read();
    ExpectValid(stream);
    EXPECT_EQ(chunks.back(), 2 + static_cast<int32_t>(TraceLeb128Size(CheckStream(stream)->summary.TicksPerSecond())));
    EXPECT_TRUE(log_.Texts(TRACE_ERR_NO_STOPPER).empty());

    // Unplugged after the stop; a new registration traces again.
    EXPECT_TRUE(HooksCleared());
    QV_TraceRegister();
    EXPECT_TRUE(HooksInstalled());
    TraceSession again;
    ASSERT_TRUE(again.Started());
    ASSERT_TRUE(again.Stop());
    ExpectValid(again.Stream());
    EXPECT_TRUE(HooksCleared());
}

TEST(TraceControl, StopWaitsForAReader)
{
    TraceSession session;
    ASSERT_TRUE(session.Started());
    std::atomic<bool> stopped{false};
    QVThreadTask stopper(session.Schedule(), [&] { stopped = QV_TraceStop(); });
    SpinUntil("the stop to begin", [] { return TraceLoad(TraceState().stopping); });
    // Without a reader the stop does not end.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stopped.load());
    TempFile file("late-reader");
    TraceReader reader(session.Schedule(), file.Path());
    stopper.Wait();
    reader.Wait();
    EXPECT_TRUE(stopped.load());
    ExpectValid(file.Read());
}

TEST_F(ParkedReader, SpuriousReadyGivesNoFooter)
{
    ASSERT_EQ(0, QV_QVThreadReady(reader_->Thread()));
    reader_->Wait();
    EXPECT_EQ(std::vector<int32_t>{32}, reader_->ChunkSizes());
    EXPECT_EQ(Texts{"runtime: spurious wakeup of trace reader"}, log_.Texts(TRACE_ERR_SPURIOUS_WAKEUP));
    EXPECT_FALSE(TraceState().footerWritten);
    // The woken reader no longer counts as parked: the next reader is not refused.
    EXPECT_EQ(nullptr, TraceLoad(TraceState().reader));
    ASSERT_TRUE(session_.Stop());
    EXPECT_TRUE(log_.Texts(TRACE_ERR_SECOND_READER).empty());
}

// A writer count the test holds keeps the stopper spinning after it has set `stopping` and
// before it queues the buffers; a reader parked before the stop, or arriving meanwhile, must
// wait for the buffers, and the scheduler must not be handed the reader yet.
TEST(TraceControl, ReaderWaitsUntilTheStopHasQueuedTheBuffers)
{
    constexpr int EVENTS = 100;
    for (bool parkedFirst : {true, false}) {
        SCOPED_TRACE(parkedFirst ? "reader parked before the stop" : "reader arriving during the stop");
        TraceSession session;
        ASSERT_TRUE(session.Started());
        for (int i = 0; i < EVENTS; ++i) {
            Event(TRACE_EV_SYSCALL_EXIT, -1, nullptr, i);
        }
        TempFile file("held-stop");
        std::unique_ptr<TraceReader> reader;
        auto startReader = [&] {
            reader = std::make_unique<TraceReader>(session.Schedule(), file.Path());
            SpinUntil("the trace reader to park or end",
                      [&] { return reader->Parked() || reader->ChunkSizes().size() > 1; });
        };
        if (parkedFirst) {
            startReader();
        }
        std::atomic_ref<int32_t> held(TraceState().writers[0].count);
        held.fetch_add(1);
        std::atomic<bool> stopped{false};
        std::atomic<bool> returned{false};
        QVThreadTask stopper(session.Schedule(), [&] {
            stopped = QV_TraceStop();
            returned = true;
        });
        SpinUntil("the stop to wait for writers", [] { return TraceLoad(TraceState().stopping); });
        if (!parkedFirst) {
            startReader();
        }
        EXPECT_TRUE(reader->Parked());
        EXPECT_EQ(std::vector<int32_t>{32}, reader->ChunkSizes());
        EXPECT_FALSE(QV_TraceReaderAvailable());
        if (QV_QVThread* handed = QV_TraceReaderGet()) {
            ADD_FAILURE() << "the reader was handed out before the buffers were queued";
            QV_QVThreadReady(handed);
        }
        held.fetch_sub(1);
        reader->Wait();
        SpinUntil("the stop to return or to wait for a reader", [&] {
            return returned.load() ||
                (TraceLoad(TraceState().stopper) == stopper.Thread() &&
                 stopper.Thread()->state.load() == QVTHREAD_PARKED);
        });
        if (!returned.load()) {
            // Only after a fault: a second reader takes the buffers and wakes the stopper.
            TempFile rest("held-stop-rest");
            TraceReader drain(session.Schedule(), rest.Path());
        }
        stopper.Wait();
        EXPECT_TRUE(stopped.load());
        auto checked = CheckStream(file.Read());
        ASSERT_TRUE(checked->status.ok) << checked->status.offset << ": " << checked->status.message;
        const auto& byEvent = checked->summary.ByEvent();
        ASSERT_EQ(1u, byEvent.count(TRACE_EV_SYSCALL_EXIT));
        EXPECT_EQ(uint64_t{EVENTS}, byEvent.at(TRACE_EV_SYSCALL_EXIT).count);
    }
}

TEST(TraceControl, StartsRacingAStopNeverResetIt)
{
    constexpr int EVENTS = 3000;
    for (int round = 0; round < 10; ++round) {
        QV_Schedule* schedule = NewSchedule(3);
        QV_TraceRegister();
        ASSERT_TRUE(QV_TraceStart(1));
        {
            QVThreadTask writer(schedule, [] {
                for (int i = 0; i < EVENTS; ++i) {
                    Event(TRACE_EV_SYSCALL_EXIT, -1, nullptr, i);
                }
            });
        }
        for (int i = 0; i < EVENTS; ++i) {
            Event(TRACE_EV_SYSCALL_EXIT, -1, nullptr, i);
        }
        // The refusals would flood the log.
        QV_LogRegister(nullptr, false, LOG_LEVEL_INFO);
        std::atomic<bool> done{false};
        std::atomic<int> wins{0};
        std::vector<std::thread> racers;
        for (int i = 0; i < 3; ++i) {
            racers.emplace_back([&] {
                while (!done.load()) {
                    wins += QV_TraceStart(9) ? 1 : 0;
                }
            });
        }
        TempFile file("race");
        TraceReader reader(schedule, file.Path());
        const bool stopped = StopOnUserThread(schedule);
        done = true;
        for (std::thread& racer : racers) {
            racer.join();
        }
        reader.Wait();
        QV_LogRegister(nullptr, true, LOG_LEVEL_INFO);
        EXPECT_TRUE(stopped) << round;
        auto checked = CheckStream(file.Read());
        ASSERT_TRUE(checked->status.ok) << round << ": " << checked->status.offset << ": " << checked->status.message;
        EXPECT_EQ(uint64_t{2 * EVENTS}, checked->summary.ByEvent().at(TRACE_EV_SYSCALL_EXIT).count) << round;
        // A start may win once the stop has ended; that trace is stopped here.
        EXPECT_LE(wins.load(), 1);
        if (wins.load() == 1) {
            TempFile rest("race-rest");
            TraceReader restReader(schedule, rest.Path());
            EXPECT_TRUE(StopOnUserThread(schedule));
        }
        DeleteWhenEnded(schedule);
    }
}

TEST(TraceControl, FooterRateMatchesTheCounterRate)
{
    QV_Schedule* schedule = NewSchedule(2);
    QV_TraceRegister();
    const uint64_t ticks0 = QV_CurrentCPUTicks();
    const uint64_t nanos0 = QV_CurrentNanotimeGet();
    ASSERT_TRUE(QV_TraceStart(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TempFile file("rate");
    {
        TraceReader reader(schedule, file.Path());
        ASSERT_TRUE(StopOnUserThread(schedule));
    }
    const uint64_t ticks1 = QV_CurrentCPUTicks();
    const uint64_t nanos1 = QV_CurrentNanotimeGet();
    const double counterRate = static_cast<double>(ticks1 - ticks0) * 1e9 / static_cast<double>(nanos1 - nanos0);
    auto checked = CheckStream(file.Read());
    ASSERT_TRUE(checked->status.ok);
    EXPECT_NEAR(static_cast<double>(checked->summary.TicksPerSecond()), counterRate, counterRate * 0.02);
    DeleteWhenEnded(schedule);
}

TEST(TraceControl, StartOnAUserThreadRecordsItsProcessorAndThread)
{
    QV_Schedule* schedule = NewSchedule(2);
    QV_TraceRegister();
    bool started = false;
    uint64_t threadId = 0;
    uint64_t osThreadId = 0;
    {
        QVThreadTask starter(schedule, [&] {
            threadId = QV_QVThreadGetId(QV_QVThreadSelf());
            osThreadId = QV_GGetTlsFunc()->thread->id;
            started = QV_TraceStart(1);
        });
    }
    ASSERT_TRUE(started);
    TempFile file("user-thread-start");
    {
        TraceReader reader(schedule, file.Path());
        ASSERT_TRUE(StopOnUserThread(schedule));
    }
    std::vector<uint8_t> stream = file.Read();
    auto checked = CheckStream(stream);
    ASSERT_TRUE(checked->status.ok) << checked->status.offset << ": " << checked->status.message;
    EXPECT_EQ("libquorvel-runtime.so", checked->checker.Strings().at(1));
    // The start events, in order, the creation with its walked stack (the first new one, 7).
    const std::string id = std::to_string(threadId);
    std::vector<std::string> expected{"PROC_START",    "os_thread=" + std::to_string(osThreadId),
                                      "THREAD_CREATE", "thread=" + id + " stack=7",
                                      "THREAD_RUN",    "thread=" + id};
    std::string all;
    for (const std::string& line : DecodeLines(stream)) {
        all += line + "\n";
    }
    size_t at = 0;
    for (const std::string& part : expected) {
        at = all.find(part, at);
        ASSERT_NE(std::string::npos, at) << part << "\n" << all;
    }
    EXPECT_EQ(1, checked->checker.Stacks().count(7));
    DeleteWhenEnded(schedule);
}

namespace {

// What the core calls for an event once it has found `on` set.
void RecordEvent(int32_t argCount, ...)
{
    va_list args;
    va_start(args, argCount);
    TraceRecordEvent(TRACE_EV_SYSCALL_EXIT, -1, nullptr, argCount, args);
    va_end(args);
}

// Every writer entry, as a writer reaches it when it found `on` set before a stop and goes on
// only once the stop has ended: true when it wrote or stayed inside.
bool LateWritersPass()
{
    RecordEvent(1, uint64_t{7});
    const bool stringPassed = TraceRecordStringEvent("late") != 0;
    const bool stackPassed = TraceRecordSpecialStackEvent(99, "late");
    const bool checkPassed = !TraceDoubleCheckShutdown();
    if (checkPassed) {
        // It stays counted: released, or every later stop would wait for it.
        for (TraceWriterShard& shard : TraceState().writers) {
            TraceStore(shard.count, 0);
        }
    }
    return stringPassed || stackPassed || checkPassed;
}

} // namespace

// Writers that found the trace on just before a stop and enter only after it has ended write
// nothing: no buffer is left on a processor or in the global slot (none would ever be queued or
// freed), and none stays inside. On a user thread (its processor's buffer) and on a plain thread
// (the global buffer).
TEST(TraceControl, WritersLateForAStopWriteNothing)
{
    TraceSession session(2);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.Stop());
    ExpectValid(session.Stream());
    bool onProcessor = true;
    {
        QVThreadTask late(session.Schedule(), [&onProcessor] { onProcessor = LateWritersPass(); });
    }
    EXPECT_FALSE(onProcessor);
    EXPECT_FALSE(LateWritersPass());
    QV_Schedule* schedule = session.Schedule();
    for (uint32_t i = 0; i < schedule->processorNum; ++i) {
        EXPECT_EQ(nullptr, schedule->processors[i]->traceBuf) << "processor " << i;
        EXPECT_EQ(0u, schedule->processors[i]->traceWriter) << "processor " << i;
    }
    EXPECT_EQ(nullptr, TraceState().buf);
}
