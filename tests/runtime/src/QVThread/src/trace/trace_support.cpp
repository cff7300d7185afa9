// Test support of the trace library (see trace_support.h).
#include "tests/runtime/src/QVThread/src/trace/trace_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/src/QVThread/src/trace/trace.h"

namespace Quorvel::TraceTesting {

namespace {

// Guards gLines, which the sink fills from whichever thread logs.
std::mutex gLogMutex;
std::vector<CapturedLine> gLines;

// "E 0x10150000 trace_control.cpp:113 trace is already start"
void Sink(int, const char* line)
{
    CapturedLine captured{line[0], 0, ""};
    char* end = nullptr;
    // Base 16 accepts the 0x prefix. In the example above end stops at the space before
    // trace_control.cpp, and the text starts after the next space. A line without that space gets
    // an empty text.
    captured.code = static_cast<uint32_t>(strtoul(line + 2, &end, 16));
    const char* where = end != nullptr && *end == ' ' ? end + 1 : line;
    const char* text = strchr(where, ' ');
    captured.text = text != nullptr ? text + 1 : "";
    std::lock_guard<std::mutex> guard(gLogMutex);
    gLines.push_back(std::move(captured));
}

// Tells apart files of one process that share a stem; the process id in the path tells apart test
// processes running side by side.
std::atomic<int> gTempCounter{0};

} // namespace

LogCapture::LogCapture()
{
    // Emptied before the sink is registered, so lines of an earlier capture do not show up. The
    // list is global: two captures alive at once would share it.
    Clear();
    QV_LogRegister(Sink, true, LOG_LEVEL_INFO);
}

LogCapture::~LogCapture()
{
    QV_LogRegister(nullptr, true, LOG_LEVEL_INFO);
}

std::vector<CapturedLine> LogCapture::Lines() const
{
    // Returns a copy made under the lock, so callers can walk it while other threads go on
    // logging.
    std::lock_guard<std::mutex> guard(gLogMutex);
    return gLines;
}

std::vector<std::string> LogCapture::Texts(uint32_t code) const
{
    std::vector<std::string> texts;
    for (const CapturedLine& line : Lines()) {
        if (line.code == code) {
            texts.push_back(line.text);
        }
    }
    return texts;
}

std::vector<std::string> LogCapture::AllTexts() const
{
    std::vector<std::string> texts;
    for (const CapturedLine& line : Lines()) {
        texts.push_back(line.text);
    }
    return texts;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> guard(gLogMutex);
    gLines.clear();
}

TempFile::TempFile(const std::string& stem)
    : path_(testing::TempDir() + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter++))
{
}

TempFile::~TempFile()
{
    unlink(path_.c_str());
}

std::vector<uint8_t> TempFile::Read() const
{
    std::vector<uint8_t> bytes;
    // A file that is missing or cannot be opened reads as empty, the same as an empty one.
    if (FILE* in = fopen(path_.c_str(), "rb")) {
        uint8_t chunk[1 << 16];
        size_t n;
        while ((n = fread(chunk, 1, sizeof(chunk), in)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        fclose(in);
    }
    return bytes;
}

// Held by both the reader object and its task through a shared_ptr, so the task does not depend on
// the object's address or lifetime.
struct TraceReader::Chunks {
    std::mutex mutex;
    std::vector<int32_t> sizes;
};

TraceReader::TraceReader(QV_Schedule* schedule, const std::string& path) : chunks_(std::make_shared<Chunks>())
{
    auto chunks = chunks_;
    task_ = std::make_unique<Scheduler::Testing::QVThreadTask>(schedule, [chunks, path] {
        FILE* out = fopen(path.c_str(), "wb");
        int32_t length = 0;
        // Goes on to null even when the file did not open, so the trace is still drained and the
        // sizes are still counted.
        while (const void* chunk = QV_TraceDump(&length)) {
            {
                std::lock_guard<std::mutex> guard(chunks->mutex);
                chunks->sizes.push_back(length);
            }
            if (out != nullptr) {
                fwrite(chunk, 1, static_cast<size_t>(length), out);
            }
        }
        if (out != nullptr) {
            fclose(out);
        }
    });
}

// Blocks until QV_TraceDump has returned null, so the trace has to be stopped before a reader goes
// out of scope.
TraceReader::~TraceReader()
{
    Wait();
}

void TraceReader::Wait()
{
    task_->Wait();
}

std::vector<int32_t> TraceReader::ChunkSizes() const
{
    std::lock_guard<std::mutex> guard(chunks_->mutex);
    return chunks_->sizes;
}

bool TraceReader::Parked() const
{
    // Both parts are needed: a user thread can be parked for another reason, and being registered
    // as the reader does not yet mean it is asleep.
    return TraceLoad(TraceState().reader) == Thread() && Thread()->state.load() == QVTHREAD_PARKED;
}

bool StopOnUserThread(QV_Schedule* schedule)
{
    bool stopped = false;
    Scheduler::Testing::QVThreadTask stopper(schedule, [&stopped] { stopped = QV_TraceStop(); });
    // The task writes to a local of this function, so the function must not return before it has
    // ended.
    stopper.Wait();
    return stopped;
}

TraceSession::TraceSession(uint32_t processors, uint16_t startValue)
    : schedule_(Scheduler::Testing::NewSchedule(processors)), file_("trace-session")
{
    QV_TraceRegister();
    started_ = QV_TraceStart(startValue);
}

TraceSession::~TraceSession()
{
    // A trace the test did not stop itself (one it stopped otherwise is off).
    if (started_ && !stopped_ && TraceLoad(TraceState().on) != 0) {
        Stop();
    }
    Scheduler::Testing::DeleteWhenEnded(schedule_);
}

bool TraceSession::Stop()
{
    // The reader is started before the stop so that the trace is drained meanwhile. The file is
    // read after reader.Wait(), when the task has closed it and all chunks are on disk.
    TraceReader reader(schedule_, file_.Path());
    bool stopped = StopOnUserThread(schedule_);
    reader.Wait();
    stream_ = file_.Read();
    // Set even when the stop returned false, so the destructor does not try a second time.
    stopped_ = true;
    return stopped;
}

void PadTo(TraceBuf* buf, uint32_t freeBytes)
{
    // A failed ASSERT leaves just this function; the caller goes on with an unpadded buffer.
    ASSERT_GE(TraceFree(buf), freeBytes + 5);
    uint32_t gap = TraceFree(buf) - freeBytes;
    while (gap > 0) {
        // Splitting only above 60000 leaves more than 30000 for the rest, so no tiny remainder
        // arises that a record could not fill. A gap of 70000 becomes 30000 and 40000.
        uint32_t piece = gap > 60000 ? 30000 : gap;
        // Taken from the trace's own counter, atomically, so padding ids do not collide with those
        // of real strings.
        uint64_t id = std::atomic_ref<uint64_t>(TraceState().stringId).fetch_add(1);
        uint8_t* out = buf->data + buf->len;
        *out++ = TRACE_EV_STRING;
        out = TracePutLeb128(out, id);
        // The length in three bytes (LEB128 allows the longer form), so any size >= 5 fits.
        uint32_t length = piece - 1 - TraceLeb128Size(id) - 3;
        *out++ = static_cast<uint8_t>((length & 0x7F) | 0x80);
        *out++ = static_cast<uint8_t>(((length >> 7) & 0x7F) | 0x80);
        *out++ = static_cast<uint8_t>(length >> 14);
        memset(out, 'p', length);
        buf->len += static_cast<int32_t>(piece);
        gap -= piece;
    }
}

std::vector<std::string> DecodeLines(const std::vector<uint8_t>& stream)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    QvTrace::Status status;
    {
        QvTrace::LinePrinter printer(out);
        status = QvTrace::DecodeStream(stream, printer);
    }
    // Closing flushes the stream and makes text and size final, so it comes before the split. The
    // printer is already destroyed by then, and the memory is freed below.
    fclose(out);
    std::vector<std::string> lines;
    // strtok cuts the text in place, skips empty lines and keeps its position in shared state, so
    // this must not run on two threads at once.
    for (char* line = strtok(text, "\n"); line != nullptr; line = strtok(nullptr, "\n")) {
        lines.push_back(line);
    }
    free(text);
    if (!status.ok) {
        lines.push_back("error at byte " + std::to_string(status.offset) + ": " + status.message);
    }
    return lines;
}

std::vector<std::string> DecodeRecords(const std::vector<uint8_t>& records)
{
    std::vector<uint8_t> stream(QvTrace::HEADER_SIZE, 0);
    memcpy(stream.data(), "Quorvel trace", 13);
    // The batch starts at tick 0, which is why a first event with delta 1 prints t=1.
    stream.insert(stream.end(), {TRACE_EV_BATCH, 1, 0, 0});
    stream.insert(stream.end(), records.begin(), records.end());
    std::vector<std::string> lines = DecodeLines(stream);
    // Drops the header and batch lines; the min covers a decode that ended with fewer than two.
    lines.erase(lines.begin(), lines.begin() + std::min<size_t>(2, lines.size()));
    return lines;
}

std::unique_ptr<CheckedStream> CheckStream(const std::vector<uint8_t>& stream)
{
    auto checked = std::make_unique<CheckedStream>();
    checked->status = QvTrace::DecodeStream(stream, checked->checker);
    // The summary is built only from a stream that passed the checker. After a failure it stays
    // empty and status keeps the checker's error.
    if (checked->status.ok) {
        checked->status = QvTrace::DecodeStream(stream, checked->summary);
    }
    return checked;
}

} // namespace Quorvel::TraceTesting
