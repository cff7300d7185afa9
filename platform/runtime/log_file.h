// The runtime's own log file: off until opened; while open (LogFile::logFile), WriteLog appends
// one line per call, a newline added when the text has none. There is no setting for it yet:
// LogFile::Open is the only way in.
#pragma once

#include "platform/runtime/logger.h"

namespace VorneRuntime {

enum LogType : int {
    LOG_TYPE_REPORT = 0, // statistics and reports
};

class LogFile {
public:
    static bool logFile;        // the log file is open
    static RTLogLevel logLevel; // the level the log file was opened with

    // Opens path for appending (closing an open one first); false when it cannot be opened.
    static bool Open(const char* path, RTLogLevel level = RTLOG_WARNING);
    static void Close();
};

// Appends one formatted line to the log file, when it is open. The flag is accepted for the
// runtime's call sites, which all pass true; it has no effect.
void WriteLog(bool flag, LogType type, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace VorneRuntime
