// Test control of the collector stand-in for tests that reach the runtime only through its
// exported names (package-code tests).
#include "platform/runtime/collector.h"
#include "platform/runtime/vcc_test_control.h"

using VorneRuntime::Collector;

bool QvStandIn_RequestGC(int32_t reason)
{
    // The range is checked before the cast because RequestGC uses the reason as an index into the
    // request table. False therefore means either an unknown reason or an ignored request.
    if (reason < 0 || static_cast<size_t>(reason) >= VorneRuntime::GC_REASON_COUNT) {
        return false;
    }
    return Collector::Instance().RequestGC(static_cast<VorneRuntime::GCReason>(reason));
}

void QvStandIn_AddGCRoot(void** slot)
{
    Collector::Instance().AddRoot(slot);
}

void QvStandIn_RemoveGCRoot(void** slot)
{
    Collector::Instance().RemoveRoot(slot);
}

void QvStandIn_AddGCKnownTypeInfo(const TypeInfo* typeInfo)
{
    Collector::Instance().AddKnownTypeInfo(typeInfo);
}

void QvStandIn_RemoveGCKnownTypeInfo(const TypeInfo* typeInfo)
{
    Collector::Instance().RemoveKnownTypeInfo(typeInfo);
}

QvGCPassFigures QvStandIn_LastGCPass()
{
    // Works on one copy taken under the collector's mutex, so all the figures belong to the same
    // pass even if another finishes meanwhile.
    const VorneRuntime::GCStats stats = Collector::Instance().LastStats();
    return {stats.reachedObjects, stats.reachedBytes, stats.badReferences, stats.unlistedReferences,
            stats.staticObjects};
}
