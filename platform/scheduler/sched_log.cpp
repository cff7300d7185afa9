// QV_LogWrite: level filter, enable flag, sink or standard error, test capture.
#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/setup_log.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
// A plain int with C linkage, so this file reads and writes it through the __atomic builtins.
int QV_GLogEnable = 1;
}

namespace {

// Guards gSink and is held while the sink runs, so a sink must not call QV_LogRegister or write a
// line that passes the filter.
std::mutex gLogMutex;
QV_LogSink gSink = nullptr;
std::atomic<int> gMinLevel{LOG_LEVEL_INFO};
Quorvel::CaptureChain<Quorvel::Scheduler::LogLine> gCaptures;

char LevelLetter(int level)
{
    switch (level) {
        case LOG_LEVEL_DEBUG: return 'D';
        case LOG_LEVEL_INFO: return 'I';
        case LOG_LEVEL_WARNING: return 'W';
        case LOG_LEVEL_ERROR: return 'E';
        case LOG_LEVEL_FATAL: return 'F';
        default: return '?';
    }
}

} // namespace

QV_SCHED_API void QV_LogWrite(int level, unsigned int code, const char* file, int line, const char* fmt, ...)
{
    if (__atomic_load_n(&QV_GLogEnable, __ATOMIC_RELAXED) == 0 || level < gMinLevel.load() || fmt == nullptr) {
        return;
    }
    // Formatting and output can change errno; restoring it lets a caller log between a failed call
    // and its errno check.
    int savedErrno = errno;
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    const char* fileName = file != nullptr ? file : "?";
    // A line taken by a capture skips the sink; it keeps the whole path, which the printed line
    // shortens.
    if (!gCaptures.Offer({level, code, fileName, line, text})) {
        std::lock_guard<std::mutex> guard(gLogMutex);
        // A message holds at most 1023 characters and "E 0x10090004 " takes 13, leaving 163 for
        // file name, line number and separators; snprintf cuts off any excess.
        char full[1200];
        snprintf(full, sizeof(full), "%c 0x%08x %s:%d %s", LevelLetter(level), code,
                 Quorvel::Scheduler::BaseName(fileName).c_str(), line, text);
        if (gSink != nullptr) {
            gSink(level, full);
        } else {
            fprintf(stderr, "%s\n", full);
        }
    }
    errno = savedErrno;
}

QV_SCHED_API void QV_LogRegister(QV_LogSink sink, bool enabled, int level)
{
    Quorvel::Scheduler::NoteSetupCall("QV_LogRegister enabled=%d level=%d", enabled, level);
    std::lock_guard<std::mutex> guard(gLogMutex);
    gSink = sink;
    // Writers test level and flag before taking the mutex, hence the atomic stores.
    gMinLevel.store(level);
    __atomic_store_n(&QV_GLogEnable, enabled ? 1 : 0, __ATOMIC_RELAXED);
}

QV_SCHED_API bool QV_LogInfoWritable(void)
{
    return __atomic_load_n(&QV_GLogEnable, __ATOMIC_RELAXED) != 0 && gMinLevel.load() <= LOG_LEVEL_INFO;
}

namespace Quorvel::Scheduler {

LogCapture::LogCapture() : LineCapture(gCaptures) {}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // "a/b.cpp" gives "b.cpp"; a path ending in a slash gives an empty string.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace Quorvel::Scheduler
