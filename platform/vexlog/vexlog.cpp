// VexlogWrite: one formatted line to standard error, or into the test capture.
#include "platform/vexlog/vexlog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gCaptureMutex;
bool gCapturing = false;
std::vector<Quorvel::Vexlog::Line> gCaptured;

}  // namespace

extern "C" int VexlogWrite(int level, const char* fmt, ...)
{
    if (fmt == nullptr) {
        return -1;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (n < 0) {
        return n;
    }
    std::lock_guard<std::mutex> guard(gCaptureMutex);
    if (gCapturing) {
        gCaptured.push_back({level, text});
    } else {
        fprintf(stderr, "vexlog[%d] %s\n", level, text);
    }
    return n;
}

namespace Quorvel::Vexlog {

void CaptureStart()
{
    std::lock_guard<std::mutex> guard(gCaptureMutex);
    gCaptured.clear();
    gCapturing = true;
}

std::vector<Line> CaptureStop()
{
    std::lock_guard<std::mutex> guard(gCaptureMutex);
    gCapturing = false;
    return std::move(gCaptured);
}

}  // namespace Quorvel::Vexlog
