// Collection requests and the mark-only pass.
#include "platform/runtime/collector.h"

#include <algorithm>

#include "platform/runtime/heap.h"
#include "platform/runtime/mark_walk.h"
#include "platform/runtime/package_registry.h"
#include "platform/runtime/region_info.h"
#include "platform/runtime/runtime_concurrency.h"
#include "platform/runtime/runtime_object.h"
#include "platform/runtime/time_util.h"

namespace VorneRuntime {

Collector& Collector::Instance()
{
    // Allocated once and never deleted, so no static destructor ends it while late callers still
    // use it.
    static Collector* collector = new Collector(); // the heap may ask for passes at exit
    return *collector;
}

bool Collector::MarkPassRequested()
{
    // A hook may run before the runtime exists; a null runtime counts as the mark pass being off.
    Runtime* runtime = Runtime::runtime;
    return runtime != nullptr && runtime->GetRuntimeParam().gcParam.markPass;
}

bool Collector::RequestGC(GCReason reason)
{
    // Held for the whole pass, so passes run one at a time and the root and type lists stay fixed
    // meanwhile. The mutex is not recursive: code reached from the pass must not call back into a
    // method that locks it.
    std::lock_guard<std::mutex> lock(mutex);
    GCRequest& request = g_gcRequests[reason];
    if (request.ShouldBeIgnored()) {
        return false;
    }
    // Stamped only for accepted requests, so an ignored one leaves the previous time as it was.
    request.prevRequestTime = static_cast<int64_t>(TimeUtil::NanoSeconds());
    RunPass(reason);
    return true;
}

void Collector::NoteUnitTaken()
{
    if (!MarkPassRequested()) {
        return;
    }
    // The decision is made under the mutex but acted on after its release, because RequestGC takes
    // the same mutex and would deadlock if called inside the block.
    bool due;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (threshold == 0) {
            threshold = GCStats::Threshold();
        }
        due = Heap::GetHeap().GetAllocatedSize() - allocatedAtLastPass >= threshold;
    }
    if (due) {
        RequestGC(GC_REASON_HEURISTIC);
    }
}

void Collector::NoteOutOfMemory()
{
    if (MarkPassRequested()) {
        RequestGC(GC_REASON_OOM);
    }
}

void Collector::AddRoot(void** slot)
{
    // The slot's address is kept, not its content, so the slot must stay readable until
    // RemoveRoot. A slot added twice is visited twice, while one RemoveRoot drops both entries.
    std::lock_guard<std::mutex> lock(mutex);
    roots.push_back(slot);
}

void Collector::RemoveRoot(void** slot)
{
    std::lock_guard<std::mutex> lock(mutex);
    roots.erase(std::remove(roots.begin(), roots.end(), slot), roots.end());
}

void Collector::AddKnownTypeInfo(const TypeInfo* ti)
{
    std::lock_guard<std::mutex> lock(mutex);
    registeredTypes.insert(ti);
}

void Collector::RemoveKnownTypeInfo(const TypeInfo* ti)
{
    std::lock_guard<std::mutex> lock(mutex);
    registeredTypes.erase(ti);
}

std::vector<const TypeInfo*> Collector::KnownTypeInfos() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return {registeredTypes.begin(), registeredTypes.end()};
}

GCStats Collector::LastStats() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lastStats;
}

void Collector::RunPass(GCReason reason)
{
    Heap& heap = Heap::GetHeap();
    GCStats stats;
    stats.reason = reason;
    stats.Init();
    stats.allocatedAtStart = heap.GetAllocatedSize();
    stats.usedUnits = heap.GetCurrentCapacity() / RegionInfo::UNIT_SIZE;

    MarkWalk walk(stats, registeredTypes);
    for (const LoadedPackage& package : PackageRegistry::Instance().Packages()) {
        const SectionRange& section = package.image.Section(MetadataSection::GCRoots);
        // The section is an array of slot addresses. The bound admits whole entries only: with
        // 8-byte pointers, a 20-byte section yields offsets 0 and 8, and the last 4 bytes are
        // skipped.
        for (size_t offset = 0; offset + sizeof(void**) <= section.size; offset += sizeof(void**)) {
            walk.VisitRoot(*reinterpret_cast<void***>(section.start + offset));
        }
    }
    for (void** slot : roots) {
        walk.VisitRoot(slot);
    }
    // The user threads' reference slots (their Thread objects), once the runtime has its schedule.
    if (Concurrency* concurrency = RuntimeConcurrencyIfMade()) {
        // Hands over the address of the reference inside the thread's own storage rather than a
        // copy. The visitor captures the local walk, so it is valid only during this call.
        RootVisitor visitor = [&walk](ObjectRef& ref) { walk.VisitRoot(&ref.object); };
        concurrency->VisitGCRoots(&visitor);
    }
    walk.Drain();

    stats.gcEndTime = TimeUtil::NanoSeconds();
    GCStats::prevGcStartTime = static_cast<int64_t>(stats.gcStartTime);
    GCStats::prevGcFinishTime = static_cast<int64_t>(stats.gcEndTime);
    ++g_gcCount;
    g_gcTotalTimeUs += (stats.gcEndTime - stats.gcStartTime) / 1000;
    g_gcCollectedTotalBytes += stats.collectedBytes;
    // Uses the figure from the start of the pass, so bytes allocated while it ran count towards
    // the next heuristic request.
    allocatedAtLastPass = stats.allocatedAtStart;
    threshold = stats.gcThreshold;
    lastStats = stats;
    stats.Dump();
}

} // namespace VorneRuntime
