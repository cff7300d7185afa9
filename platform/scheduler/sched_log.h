// The runtime log of the scheduler: QV_LogWrite with its enable flag, level filter and sink,
// and the test capture of the lines written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scheduler/sched_export.h"
#include "platform/vexlog/vexlog.h"
#include "quorvel/line_capture.h"

enum QV_LogLevel : int {
    LOG_LEVEL_DEBUG = 1,
    LOG_LEVEL_INFO = 2,
    LOG_LEVEL_WARNING = 3,
    LOG_LEVEL_ERROR = 5,
    LOG_LEVEL_FATAL = 7,
};

// Receives each formatted line ("E 0x10090004 netpoll.cpp:52 netpoll uninited").
typedef void (*QV_LogSink)(int level, const char* line);

// Non-zero while the runtime log writes; 0 drops every line (fatal lines then go to VexlogWrite,
// see QV_SCHED_LOG_FATAL).
extern "C" QV_DLL_EXPORT int QV_GLogEnable;

QV_SCHED_API void QV_LogWrite(int level, unsigned int code, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// Installs the sink (null: standard error), the enable flag and the lowest level written.
QV_SCHED_API void QV_LogRegister(QV_LogSink sink, bool enabled, int level);
// Whether a line at LOG_LEVEL_INFO would be written.
QV_SCHED_API bool QV_LogInfoWritable(void);

#define QV_SCHED_LOG(level, code, ...) QV_LogWrite((level), (unsigned int)(code), __FILE__, __LINE__, __VA_ARGS__)

// A fatal line: through the runtime log when it is on, otherwise through the system log.
#define QV_SCHED_LOG_FATAL(code, ...)                           \
    do {                                                        \
        if (QV_GLogEnable != 0) {                               \
            QV_SCHED_LOG(LOG_LEVEL_FATAL, (code), __VA_ARGS__); \
        } else {                                                \
            VexlogWrite(LOG_LEVEL_FATAL, __VA_ARGS__);          \
        }                                                       \
    } while (0)

namespace Quorvel::Scheduler {

struct LogLine {
    int level;
    unsigned int code;
    std::string file; // as the caller passed it
    int line;
    std::string text; // the formatted message
};

// Test control: while alive, the lines written (by any thread) are kept here instead of
// reaching the sink. Captures nest; the innermost one receives the lines.
class LogCapture : public Quorvel::LineCapture<LogLine> {
public:
    LogCapture();
};
// The file name without its directories.
std::string BaseName(const std::string& path);

} // namespace Quorvel::Scheduler
