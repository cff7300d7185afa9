// Test support of the trace library: log capture through the runtime log's sink, the reader
// user thread that writes the chunks to a file, a trace session with a stop on user threads,
// padding of a buffer to an exact free size, and decoding of the captured stream.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/src/QVThread/src/trace/trace_state.h"
#include "tests/platform/scheduler/qvthread_runner.h"
#include "tools/qvtrace/trace_sinks.h"

namespace Quorvel::TraceTesting {

struct CapturedLine {
    char level; // 'I', 'E' ...
    uint32_t code;
    std::string text; // the message after "<file>:<line> "
};

// While alive, the runtime log's lines (INFO and above) are kept here.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<CapturedLine> Lines() const;
    // The texts of the lines with `code`, in order.
    std::vector<std::string> Texts(uint32_t code) const;
    std::vector<std::string> AllTexts() const;
    void Clear();
};

// A unique path under the test temporary directory, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& stem);
    ~TempFile();
    const std::string& Path() const { return path_; }
    std::vector<uint8_t> Read() const;

private:
    std::string path_;
};

// The reader user thread: calls QV_TraceDump until it returns null and writes every chunk to
// `path`, in order.
class TraceReader {
public:
    TraceReader(QV_Schedule* schedule, const std::string& path);
    ~TraceReader();
    void Wait();
    // Lengths of the chunks received so far.
    std::vector<int32_t> ChunkSizes() const;
    QV_QVThread* Thread() const { return task_->Thread(); }
    // True once the reader is parked in QV_TraceDump.
    bool Parked() const;

private:
    struct Chunks;
    std::shared_ptr<Chunks> chunks_;
    std::unique_ptr<Scheduler::Testing::QVThreadTask> task_;
};

// Runs QV_TraceStop on a user thread of `schedule` and returns its result.
bool StopOnUserThread(QV_Schedule* schedule);

// A registered, started trace with its own schedule; Stop runs a reader and a stopper and
// keeps the stream. The destructor stops a trace still on.
class TraceSession {
public:
    explicit TraceSession(uint32_t processors = 2, uint16_t startValue = 1);
    ~TraceSession();
    bool Started() const { return started_; }
    QV_Schedule* Schedule() const { return schedule_; }
    bool Stop();
    const std::vector<uint8_t>& Stream() const { return stream_; }

private:
    QV_Schedule* schedule_;
    bool started_ = false;
    bool stopped_ = false;
    TempFile file_;
    std::vector<uint8_t> stream_;
};

// Writes string records straight into `buf` until exactly `freeBytes` remain (at least 5 bytes
// must be filled). The records are valid, with fresh ids, so the stream still checks.
void PadTo(TraceBuf* buf, uint32_t freeBytes);

// The records of a stream as qvtrace prints them, or the error line.
std::vector<std::string> DecodeLines(const std::vector<uint8_t>& stream);
// Header, one batch of the global buffer at tick 0, the record bytes: decoded lines of the
// records alone.
std::vector<std::string> DecodeRecords(const std::vector<uint8_t>& records);

struct CheckedStream {
    QvTrace::Status status;
    QvTrace::StreamChecker checker;
    QvTrace::Summary summary;
};
std::unique_ptr<CheckedStream> CheckStream(const std::vector<uint8_t>& stream);

// Calls the event hook the way the scheduler core does (through QV_ScheduleTraceEvent).
template <typename... Args>
void Event(int32_t event, int32_t depth, QV_QVThread* thread, Args... args)
{
    QV_ScheduleTraceEvent(event, depth, thread, static_cast<int32_t>(sizeof...(args)), static_cast<uint64_t>(args)...);
}

} // namespace Quorvel::TraceTesting
