// Targets other than x86-64: the stubs have no form there, so their entry points end the
// process with a line that names them (the frame classes and hooks work on every target).
#if !defined(__x86_64__)

#include "platform/runtime/logger.h"
#include "runtime/src/entry_points.h"

namespace {

[[noreturn]] void NoStub(const char* name)
{
    VorneRuntime::Logger::GetLogger().FormatLog(VorneRuntime::RTLOG_FATAL, true, "%s has no form on this target", name);
    __builtin_unreachable();
}

} // namespace

void QV_VCC_N2CStub()
{
    NoStub("QV_VCC_N2CStub");
}

void QV_VCC_C2NStub()
{
    NoStub("QV_VCC_C2NStub");
}

void QV_VCC_StackGrowStub()
{
    NoStub("QV_VCC_StackGrowStub");
}

void QV_VCC_HandleSafepoint()
{
    NoStub("QV_VCC_HandleSafepoint");
}

#endif
