// The runtime log file: one stdio stream under a mutex.
#include "platform/runtime/log_file.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/runtime/cstring.h"

namespace VorneRuntime {
namespace {

// Keeps one append stream that all threads share. Opening, closing and writing take g_mutex, so
// lines do not interleave and the stream cannot be closed in the middle of a write. WriteLog
// decides by g_stream, not by the public logFile flag.
std::mutex g_mutex;
std::FILE* g_stream = nullptr; // guarded by g_mutex

} // namespace

bool LogFile::logFile = false;
RTLogLevel LogFile::logLevel = RTLOG_WARNING;

bool LogFile::Open(const char* path, RTLogLevel level)
{
    // Runs before the lock is taken because Close locks the same non-recursive mutex. If fopen
    // then fails, the earlier log stays closed.
    Close();
    std::FILE* stream = std::fopen(path, "a");
    if (stream == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_stream = stream;
    logLevel = level;
    logFile = true;
    return true;
}

void LogFile::Close()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    logFile = false;
    if (g_stream != nullptr) {
        std::fclose(g_stream);
        g_stream = nullptr;
    }
}

void WriteLog(bool, LogType, const char* format, ...)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_stream == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const CString text = CString::VFormatString(format, args);
    va_end(args);
    std::fputs(text.Str(), g_stream);
    // The empty test comes first, since Length() - 1 has no valid index for empty text.
    if (text.IsEmpty() || text[text.Length() - 1] != '\n') {
        std::fputc('\n', g_stream);
    }
    std::fflush(g_stream);
}

} // namespace VorneRuntime
