// The runtime's log: printf-style lines at numbered levels, written to standard error from a
// threshold up. Level 7 is fatal: the line is written, every stream is flushed and the process
// aborts. LogCapture collects lines for tests.
#pragma once

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "quorvel/line_capture.h"

namespace VorneRuntime {

enum RTLogLevel : int {
    RTLOG_VERBOSE = 0,
    RTLOG_DEBUG = 1,
    RTLOG_WARNING = 2, // warnings and statistics lines
    RTLOG_INFO = 3,
    RTLOG_REPORT = 4,
    RTLOG_ERROR = 5, // errors the caller survives
    RTLOG_FAIL = 6,  // a failed check, always followed by a fatal line
    RTLOG_FATAL = 7, // the process ends
};

struct LogLine {
    RTLogLevel level;
    std::string text; // the formatted text, without an added newline
};

class LogCapture;

class Logger {
public:
    static Logger& GetLogger();

    // Formats and writes one line. The flag is accepted for the runtime's call sites, which all
    // pass true; it has no effect. A level-7 line never returns.
    void FormatLog(RTLogLevel level, bool flag, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void VFormatLog(RTLogLevel level, bool flag, const char* format, va_list args);

    // Lines below the threshold are not written to standard error (captures still see them).
    // The start value comes from VRT_LOG_LEVEL (one digit 0..7), else RTLOG_ERROR.
    void SetLevel(RTLogLevel level);
    RTLogLevel GetLevel() const;

private:
    friend class LogCapture;
    Logger();
    void Write(RTLogLevel level, const std::string& text);

    mutable std::mutex mutex;
    RTLogLevel threshold;
    Quorvel::CaptureChain<LogLine> captures;
};

// Test control: while alive, every line of every thread goes to this capture instead of
// standard error (fatal lines go to both). Captures nest; the innermost one receives the lines.
class LogCapture : public Quorvel::LineCapture<LogLine> {
public:
    LogCapture();
};

} // namespace VorneRuntime
