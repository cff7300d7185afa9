// QVThreadModel: the schedule, the hooks, the key and the log sink, in the order the scheduler
// needs them (the thread-local getter before the schedule, the hooks before any user thread).
#include "runtime/src/qvthread_model.h"

#include <cstdlib>

#include "platform/runtime/cstring.h"
#include "platform/runtime/log_file.h"
#include "platform/runtime/logger.h"
#include "platform/runtime/runtime_hooks.h"
#include "platform/runtime/thread_local_data.h"
#include "runtime/src/cki.h"
#include "runtime/src/mutator_hooks.h"

namespace VorneRuntime {

namespace {

bool StackCheckFromEnv()
{
    const char* value = getenv("VRT_STACK_CHECK");
    if (value == nullptr) {
        return false;
    }
    if (CString::ParseFlagFromEnv(CString(value))) {
        return true;
    }
    Logger::GetLogger().FormatLog(RTLOG_ERROR, true,
                                  "unsupported VRT_STACK_CHECK. Should set variable to 1 or true or TRUE\n");
    return false;
}

} // namespace

void QVThreadModel::Init(ConcurrencyParam param, ScheduleType type)
{
    stackGuardCheckFlag = StackCheckFromEnv();
    QV_ScheduleAttr attr{};
    ScheduleAttrInitWithParams(&attr, stackGuardCheckFlag, type != 1, param);
    QV_ScheduleGetTlsHookRegister(ThreadLocal::SchedulerRecord);
    QV_QVThreadStackReversedSet(SCHEDULER_RESERVED_STACK);
    threadScheduler = QV_ScheduleNew(type, &attr);
    (void)Cki::CreateCKI();
    // Slots 1 and 2 are called with the scheduler's int (void) type; 0 and 3 are stored only.
    QV_QVThreadSchdHookRegister(VRT_StopGCWork, 0);
    QV_QVThreadSchdHookRegister(reinterpret_cast<QV_SchdHook>(VRT_CreateMutator), 1);
    QV_QVThreadSchdHookRegister(reinterpret_cast<QV_SchdHook>(VRT_TransitMutatorToExit), 2);
    QV_QVThreadSchdHookRegister(reinterpret_cast<QV_SchdHook>(VRT_GetSafepointProtectedPage), 3);
    QV_QVThreadDestructorHookRegister(VRT_DestroyMutator);
    QV_QVThreadGetMutatorStatusHookRegister(VRT_CheckMutatorStatus);
    QV_LogRegister(VRT_DumpLog, LogFile::logFile, LogFile::logLevel);
}

void QVThreadModel::VisitGCRoots(RootVisitor* visitor)
{
    if (visitor == nullptr || !*visitor) {
        throw std::bad_function_call();
    }
    QV_ScheduleAllQVThreadVisit(VRT_VisitorCaller, visitor);
}

Mutator* ConcurrencyModel::GetMutator()
{
    if (IsRuntimeThread()) {
        return ThreadLocal::GetThreadLocalData()->mutator;
    }
    return static_cast<Mutator*>(QV_QVThreadGetMutator());
}

void ConcurrencyModel::SetMutator(Mutator* mutator)
{
    QV_QVThreadSetMutator(mutator);
}

} // namespace VorneRuntime
