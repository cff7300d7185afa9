// The set-up call log.
#include "platform/scheduler/setup_log.h"

#include <cstdarg>
#include <cstdio>

namespace Quorvel::Scheduler {

namespace {

Quorvel::CaptureChain<SetupCall>& Chain()
{
    // Never deleted, so its destructor cannot run at exit while a thread still notes calls.
    static auto* chain = new Quorvel::CaptureChain<SetupCall>(); // used by late threads
    return *chain;
}

} // namespace

SetupCallCapture::SetupCallCapture() : LineCapture(Chain()) {}

void NoteSetupCall(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Text beyond 255 characters is already cut; the result is ignored, so a call no capture takes
    // is dropped.
    Chain().Offer({text});
}

} // namespace Quorvel::Scheduler
