// The runtime log: formatting, threshold, capture and the fatal end.
#include "platform/runtime/logger.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace VorneRuntime {

namespace {

// Formats log lines and delivers them to a capture, to standard error, or to both. The public
// calls funnel into VFormatLog, which builds the text before Write takes the mutex and decides
// where the line goes. The threshold starts from the environment, where only a single digit 0 to 7
// is accepted, so "10" or an empty value falls back to RTLOG_ERROR.
RTLogLevel LevelFromEnvironment()
{
    const char* value = std::getenv("VRT_LOG_LEVEL");
    if (value != nullptr && value[0] >= '0' && value[0] <= '7' && value[1] == '\0') {
        return static_cast<RTLogLevel>(value[0] - '0');
    }
    return RTLOG_ERROR;
}

std::string FormatText(const char* format, va_list args)
{
    if (format == nullptr) {
        return std::string();
    }
    char small[256];
    va_list copy;
    // The first vsnprintf consumes its argument list, so it gets a copy and args stays usable for
    // a second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (n < 0) {
        return std::string(format);
    }
    // n leaves out the terminator: 255 characters still fit in small, while 256 take the second
    // pass with a 257-byte buffer that is then trimmed to 256.
    if (static_cast<size_t>(n) < sizeof(small)) {
        return std::string(small, static_cast<size_t>(n));
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

} // namespace

Logger::Logger() : threshold(LevelFromEnvironment()) {}

Logger& Logger::GetLogger()
{
    // Never destroyed: static destructors and late threads may still log.
    alignas(Logger) static unsigned char storage[sizeof(Logger)];
    static Logger* logger = new (storage) Logger();
    return *logger;
}

void Logger::SetLevel(RTLogLevel level)
{
    std::lock_guard<std::mutex> lock(mutex);
    threshold = level;
}

RTLogLevel Logger::GetLevel() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return threshold;
}

void Logger::FormatLog(RTLogLevel level, bool flag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VFormatLog(level, flag, format, args);
    va_end(args);
}

void Logger::VFormatLog(RTLogLevel level, bool, const char* format, va_list args)
{
    Write(level, FormatText(format, args));
    if (level >= RTLOG_FATAL) {
        // abort need not flush stdio buffers, so all streams are flushed first. Write has already
        // released the mutex by now.
        std::fflush(nullptr);
        std::abort();
    }
}

void Logger::Write(RTLogLevel level, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    bool captured = captures.Offer(LogLine{level, text});
    // A captured line skips standard error whatever its level, except a fatal one, which is
    // printed in any case.
    if ((!captured && level >= threshold) || level >= RTLOG_FATAL) {
        std::fputs(text.c_str(), stderr);
        if (text.empty() || text.back() != '\n') {
            std::fputc('\n', stderr);
        }
    }
}

LogCapture::LogCapture() : LineCapture(Logger::GetLogger().captures) {}

} // namespace VorneRuntime
