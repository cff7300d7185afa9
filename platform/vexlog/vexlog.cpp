// VexlogWrite: one formatted line to standard error, or into the test capture.
#include "platform/vexlog/vexlog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gWriteMutex;
Quorvel::CaptureChain<Quorvel::Vexlog::Line> gCaptures;

} // namespace

extern "C" int VexlogWrite(int level, const char* fmt, ...)
{
    if (fmt == nullptr) {
        return -1;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Text past 1023 bytes is cut, but n counts the full length: a 2000-byte line prints 1023
    // bytes and returns 2000.
    int n = vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (n < 0) {
        return n;
    }
    // Standard error is used only when no capture takes the line; the mutex keeps concurrent lines
    // whole.
    if (!gCaptures.Offer({level, text})) {
        std::lock_guard<std::mutex> guard(gWriteMutex);
        fprintf(stderr, "vexlog[%d] %s\n", level, text);
    }
    return n;
}

namespace Quorvel::Vexlog {

LogCapture::LogCapture() : LineCapture(gCaptures) {}

} // namespace Quorvel::Vexlog
