// QV_ScheduleTraceEvent at depth -1 with one and two arguments, into a processor's buffer and
// into the global buffer, on 1 and 8 writers, side by side with the limit: a memcpy of a fixed
// binary record of the same content (id, count, tick counter, arguments) into a 64 KiB ring that
// is handed off under a lock whenever it is full. Also the reader's drain speed and the
// decoder's speed.
//
// A running trace needs a reader: one user thread drains the full buffers to /dev/null; a pump
// thread hands it over when it is parked, as the scheduler does when a processor is given up.
// A writer "on a processor" is a benchmark thread whose scheduler records name a processor of
// its own (the fields the trace's buffer choice reads); "global" writers are plain threads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/src/QVThread/src/basetime.h"
#include "runtime/src/QVThread/src/trace/trace_state.h"
#include "tools/qvtrace/trace_decoder.h"
#include "tools/qvtrace/trace_sinks.h"

namespace {

constexpr int BATCH = 1000; // events between two looks at the buffer (bytes per event)

// ---- The running trace, its reader and the pump.
struct Reader {
    std::atomic<uint64_t> bytes{0};
    std::atomic<uint64_t> chunks{0};
    std::atomic<bool> collect{false};
    std::mutex collectedMutex;
    std::vector<uint8_t> collected;
    std::atomic<bool> pumping{true};
    int devNull = -1;
};
Reader gReader;

void* ReaderMain(void*)
{
    int32_t length = 0;
    while (const void* chunk = QV_TraceDump(&length)) {
        if (gReader.collect.load()) {
            std::lock_guard<std::mutex> guard(gReader.collectedMutex);
            gReader.collected.insert(gReader.collected.end(), static_cast<const uint8_t*>(chunk),
                                     static_cast<const uint8_t*>(chunk) + length);
        } else if (write(gReader.devNull, chunk, static_cast<size_t>(length)) < 0) {
            break;
        }
        gReader.bytes += static_cast<uint64_t>(length);
        gReader.chunks += 1;
    }
    return nullptr;
}

void Pump()
{
    for (;;) {
        if (gReader.pumping.load()) {
            if (QV_QVThread* reader = QV_TraceReaderGet()) {
                QV_QVThreadReady(reader);
                continue;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

void StartTrace()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gReader.devNull = open("/dev/null", O_WRONLY);
        QV_ScheduleAttr attr{};
        attr.processorNum = 1;
        QV_Schedule* schedule = QV_ScheduleNew(0, &attr);
        QV_TraceRegister();
        QV_TraceStart(1);
        QV_QVThreadNew(schedule, nullptr, ReaderMain, nullptr, 0, 0);
        std::thread(Pump).detach();
    });
}

// ---- A processor of the benchmark thread's own.
struct FakeProcessor {
    QV_QVThread thread{};
    QV_Thread host{};
    QV_Processor processor{};
};

class OnProcessor {
public:
    explicit OnProcessor(int index)
    {
        fake_.processor.id = 1000 + static_cast<uint32_t>(index);
        fake_.host.processor.store(&fake_.processor);
        fake_.thread.thread.store(&fake_.host);
        QV_GGetTlsFunc()->qvthread = &fake_.thread;
    }
    ~OnProcessor()
    {
        QV_GGetTlsFunc()->qvthread = nullptr;
        Trace& trace = TraceState();
        pthread_mutex_lock(&trace.lock);
        QV_TraceFullQueue(&fake_.processor.traceBuf);
        pthread_mutex_unlock(&trace.lock);
    }
    TraceBuf* Buffer() const { return fake_.processor.traceBuf; }

private:
    FakeProcessor fake_;
};

// COUNTED: a processor's buffer with its writers counted by atomic increments, as where the
// process cannot fence (no membarrier, or ThreadSanitizer).
enum class Where { PROCESSOR, COUNTED, GLOBAL };

TraceBuf* CurrentBuffer(Where where, const OnProcessor* processor)
{
    return where != Where::GLOBAL ? processor->Buffer() : TraceState().buf;
}

// While alive on thread 0 (before the benchmark loop's start and after its end, when the other
// threads wait): processor writers counted instead of marking their processor.
class CountedWriters {
public:
    CountedWriters(Where where, const benchmark::State& state)
        : active_(where == Where::COUNTED && state.thread_index() == 0)
    {
        if (active_) {
            saved_ = TraceLoad(TraceState().fenced);
            TraceStore(TraceState().fenced, false);
        }
    }
    ~CountedWriters()
    {
        if (active_) {
            TraceStore(TraceState().fenced, saved_);
        }
    }

private:
    bool active_;
    bool saved_ = false;
};

// User-thread ids as events carry them: small numbers.
inline uint64_t ThreadId(uint64_t i)
{
    return 2 + (i & 0x3F);
}

template <int ARGS>
void Record(uint64_t i)
{
    if constexpr (ARGS == 1) {
        QV_ScheduleTraceEvent(TRACE_EV_SYSCALL_EXIT, -1, nullptr, 1, i);
    } else {
        QV_ScheduleTraceEvent(TRACE_EV_THREAD_UNBLOCK, -1, nullptr, 2, i, uint64_t{6});
    }
}

template <int ARGS>
void TraceEvents(benchmark::State& state, Where where)
{
    StartTrace();
    std::unique_ptr<OnProcessor> processor;
    if (where != Where::GLOBAL) {
        processor = std::make_unique<OnProcessor>(state.thread_index());
    }
    CountedWriters counted(where, state);
    // Bytes per event: from batches that stayed in one buffer (one writer on the global one).
    const bool measureBytes = where != Where::GLOBAL || state.threads() == 1;
    uint64_t bytes = 0;
    uint64_t measured = 0;
    uint64_t i = static_cast<uint64_t>(state.thread_index()) << 20;
    for (auto _ : state) {
        TraceBuf* before = measureBytes ? CurrentBuffer(where, processor.get()) : nullptr;
        int32_t len = before != nullptr ? before->len : 0;
        for (int k = 0; k < BATCH; ++k) {
            Record<ARGS>(ThreadId(i++));
        }
        if (before != nullptr && CurrentBuffer(where, processor.get()) == before && before->len > len) {
            bytes += static_cast<uint64_t>(before->len - len);
            measured += BATCH;
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
    if (measured != 0) {
        state.counters["bytes_per_event"] = benchmark::Counter(
            static_cast<double>(bytes) / static_cast<double>(measured), benchmark::Counter::kAvgThreads);
    }
}

// ---- The limit: a fixed binary record memcpy'd into a 64 KiB ring, handed off when full.
template <int ARGS>
struct FixedRecord {
    uint8_t id;
    uint8_t count;
    uint16_t reserved0;
    uint32_t reserved1;
    uint64_t ticks;
    uint64_t args[ARGS];
};

struct Ring {
    uint8_t data[TRACE_BUF_DATA_SIZE];
    uint32_t len = 0;
    uint64_t handoffs = 0;
};
std::mutex gRingHandoff;    // as the trace's `lock` around a flush
std::mutex gSharedRingLock; // as the trace's `bufLock`
Ring gSharedRing;

template <int ARGS>
inline void RingRecord(Ring& ring, uint64_t i)
{
    FixedRecord<ARGS> record{static_cast<uint8_t>(ARGS == 1 ? 0x11 : 0x0D), ARGS, 0, 0, QV_CurrentCPUTicks(), {}};
    record.args[0] = i;
    if constexpr (ARGS == 2) {
        record.args[1] = 6;
    }
    if (ring.len + sizeof(record) > sizeof(ring.data)) {
        std::lock_guard<std::mutex> guard(gRingHandoff);
        ring.len = 0;
        ++ring.handoffs;
    }
    memcpy(ring.data + ring.len, &record, sizeof(record));
    ring.len += sizeof(record);
    benchmark::DoNotOptimize(ring.data);
}

template <int ARGS>
void RingEvents(benchmark::State& state, Where where)
{
    auto own = std::make_unique<Ring>();
    uint64_t i = 0;
    for (auto _ : state) {
        for (int k = 0; k < BATCH; ++k) {
            if (where == Where::PROCESSOR) {
                RingRecord<ARGS>(*own, ThreadId(i++));
            } else {
                std::lock_guard<std::mutex> guard(gSharedRingLock);
                RingRecord<ARGS>(gSharedRing, ThreadId(i++));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
    state.counters["bytes_per_event"] = benchmark::Counter(sizeof(FixedRecord<ARGS>), benchmark::Counter::kAvgThreads);
}

void BM_TraceEvent1(benchmark::State& state, Where where)
{
    TraceEvents<1>(state, where);
}
void BM_TraceEvent2(benchmark::State& state, Where where)
{
    TraceEvents<2>(state, where);
}
void BM_RingEvent1(benchmark::State& state, Where where)
{
    RingEvents<1>(state, where);
}
void BM_RingEvent2(benchmark::State& state, Where where)
{
    RingEvents<2>(state, where);
}

#define QV_EVENT_BENCH(fn, where, name) BENCHMARK_CAPTURE(fn, name, Where::where)->Threads(1)->Threads(8)->UseRealTime()

QV_EVENT_BENCH(BM_TraceEvent1, PROCESSOR, processor);
QV_EVENT_BENCH(BM_RingEvent1, PROCESSOR, processor);
QV_EVENT_BENCH(BM_TraceEvent2, PROCESSOR, processor);
QV_EVENT_BENCH(BM_RingEvent2, PROCESSOR, processor);
QV_EVENT_BENCH(BM_TraceEvent1, COUNTED, counted);
QV_EVENT_BENCH(BM_TraceEvent2, COUNTED, counted);
QV_EVENT_BENCH(BM_TraceEvent1, GLOBAL, global);
QV_EVENT_BENCH(BM_RingEvent1, GLOBAL, global);
QV_EVENT_BENCH(BM_TraceEvent2, GLOBAL, global);
QV_EVENT_BENCH(BM_RingEvent2, GLOBAL, global);

// ---- Reader drain: full buffers queued while the reader is held, then drained to /dev/null.
void BM_ReaderDrain(benchmark::State& state)
{
    StartTrace();
    constexpr int BUFFERS = 128;
    for (auto _ : state) {
        gReader.pumping.store(false);
        const uint64_t chunks0 = gReader.chunks.load();
        {
            OnProcessor processor(99);
            TraceBuf* last = nullptr;
            int full = 0;
            for (uint64_t i = 0; full < BUFFERS; ++i) {
                Record<2>(ThreadId(i));
                if (processor.Buffer() != last) {
                    last = processor.Buffer();
                    ++full;
                }
            }
        }
        const uint64_t bytes0 = gReader.bytes.load();
        auto start = std::chrono::steady_clock::now();
        gReader.pumping.store(true);
        while (gReader.chunks.load() < chunks0 + BUFFERS) {
            std::this_thread::yield();
        }
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        state.counters["MB_per_s"] = static_cast<double>(gReader.bytes.load() - bytes0) / elapsed / 1e6;
    }
}
BENCHMARK(BM_ReaderDrain)->UseManualTime()->Iterations(20);

// ---- Decoder: a stream of 10^6 events written by the trace and collected by the reader.
const std::vector<uint8_t>& CollectedStream()
{
    static std::vector<uint8_t> stream = [] {
        StartTrace();
        {
            std::lock_guard<std::mutex> guard(gReader.collectedMutex);
            gReader.collected.clear();
        }
        std::vector<uint8_t> header(Quorvel::QvTrace::HEADER_SIZE, 0);
        memcpy(header.data(), "Quorvel trace", 13);
        gReader.collect.store(true);
        const uint64_t chunks0 = gReader.chunks.load();
        uint64_t before = 0;
        {
            OnProcessor processor(77);
            for (uint64_t i = 0; i < 1000000; ++i) {
                Record<2>(ThreadId(i));
            }
            before = gReader.chunks.load();
        }
        // The writer's last buffer joins the full list when its processor goes; wait for all.
        while (gReader.chunks.load() <= before || gReader.chunks.load() == chunks0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gReader.collect.store(false);
        std::lock_guard<std::mutex> guard(gReader.collectedMutex);
        std::vector<uint8_t> out = header;
        out.insert(out.end(), gReader.collected.begin(), gReader.collected.end());
        out.insert(out.end(), {TRACE_EV_FREQUENCY, 0, 1});
        return out;
    }();
    return stream;
}

void Decode(benchmark::State& state, Quorvel::QvTrace::RecordSink& sink)
{
    const std::vector<uint8_t>& stream = CollectedStream();
    for (auto _ : state) {
        Quorvel::QvTrace::Status status = Quorvel::QvTrace::DecodeStream(stream, sink);
        if (!status.ok) {
            state.SkipWithError(status.message.c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}

void BM_DecodeRecords(benchmark::State& state)
{
    Quorvel::QvTrace::RecordSink records;
    Decode(state, records);
}
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMillisecond);

void BM_DecodeCheck(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Quorvel::QvTrace::StreamChecker checker;
        state.ResumeTiming();
        Quorvel::QvTrace::Status status = Quorvel::QvTrace::DecodeStream(CollectedStream(), checker);
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(CollectedStream().size()));
}
BENCHMARK(BM_DecodeCheck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
