// The runtime's further scheduler hooks.
#include "platform/runtime/runtime_hooks.h"

#include <sys/mman.h>

#include "platform/runtime/logger.h"
#include "platform/runtime/page_size.h"
#include "platform/scheduler/scheduler.h"

void VRT_StopGCWork(void) {}

void* VRT_GetSafepointProtectedPage(void)
{
    // The static is initialised once, even with several threads calling; a failed mapping is
    // remembered too, so later calls return null without trying again.
    static void* page = [] {
        void* mapped = mmap(nullptr, VorneRuntime::VRT_PAGE_SIZE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // MAP_FAILED is not a null pointer, so it is translated for callers that test for null.
        return mapped == MAP_FAILED ? nullptr : mapped;
    }();
    return page;
}

void VRT_DumpLog(int level, const char* line)
{
    auto runtimeLevel = static_cast<VorneRuntime::RTLogLevel>(VorneRuntime::RuntimeLevelOfSchedulerLevel(level));
    // The line is passed as an argument to "%s", so percent signs in it are not read as format
    // directives; a null line is logged as empty text.
    VorneRuntime::Logger::GetLogger().FormatLog(runtimeLevel, true, "%s", line != nullptr ? line : "");
}

namespace VorneRuntime {

bool IsRuntimeThread()
{
    return QV_QVThreadSelf() == nullptr;
}

int RuntimeLevelOfSchedulerLevel(int level)
{
    switch (level) {
        case LOG_LEVEL_DEBUG: return RTLOG_DEBUG;
        case LOG_LEVEL_INFO: return RTLOG_INFO;
        case LOG_LEVEL_WARNING: return RTLOG_WARNING;
        // A scheduler's fatal line does not end the process: the runtime's level 7 would.
        case LOG_LEVEL_ERROR:
        case LOG_LEVEL_FATAL: return RTLOG_ERROR;
        // Unnamed levels: those below debug count as debug, the rest as errors.
        default: return level < LOG_LEVEL_DEBUG ? RTLOG_DEBUG : RTLOG_ERROR;
    }
}

} // namespace VorneRuntime
