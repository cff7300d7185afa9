// The unit heap: reservation, unit hand-out, large regions, thread ends and statistics.
#include "platform/runtime/unit_heap.h"

#include <sys/mman.h>

#include "platform/runtime/check.h"
#include "platform/runtime/collector.h"
#include "platform/runtime/page_size.h"
#include "platform/runtime/runtime_object.h"
#include "runtime/src/mem_map.h"
#include "runtime/src/run_type.h"

namespace VorneRuntime {

using UnitInfo = RegionInfo::UnitInfo;
// The heap reserves one address range, with the unit infos in front of the units, and hands out
// memory by moving a cursor forward. AllocateSlow serves sizes up to a unit from the thread's
// buffer and passes larger ones to AllocateLarge, which takes a run of whole units. An exhausted
// buffer gets its next unit from TakeUnitLocked: from the thread's group, from units ended threads
// gave back, or from a new group. Methods whose names end in Locked need the heap's mutex held,
// and the unit counts and lists change under it.
constexpr size_t UNIT_SIZE = RegionInfo::UNIT_SIZE;

__thread UnitHeap::ThreadBuffer UnitHeap::tlsBuffer __attribute__((tls_model("initial-exec"))) = {};

namespace {

constinit UnitHeap g_processHeap;
// Null means that no replacement is set and GetHeap returns the process heap.
constinit std::atomic<Heap*> g_replacement{nullptr};

void SetUpUnit(size_t index, uint8_t kind, UnitInfo* head, uint64_t regionUnits, uint64_t allocated)
{
    UnitInfo* info = UnitInfo::GetUnitInfo(index);
    info->SetKind(kind);
    info->headUnit = head;
    info->regionUnitCount = regionUnits;
    info->allocatedBytes = allocated;
}

// Units given back by ended threads are linked through their first reserved word (1 + index).
uint64_t& ReuseLink(size_t index)
{
    return UnitInfo::GetUnitInfo(index)->reserved[0];
}

} // namespace

Heap& Heap::GetHeap()
{
    Heap* replacement = g_replacement.load(std::memory_order_acquire);
    return replacement != nullptr ? *replacement : g_processHeap;
}

Heap* Heap::ReplaceForTesting(Heap* heap)
{
    Heap* previous = g_replacement.exchange(heap, std::memory_order_acq_rel);
    // Null is reported as the process heap, so the result can be passed back to restore the
    // earlier behaviour.
    return previous != nullptr ? previous : &g_processHeap;
}

UnitHeap& UnitHeap::Process()
{
    return g_processHeap;
}

void UnitHeap::Init(const HeapParam& param)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Checked again under the mutex: several threads may reach Init together, and the first one's
    // parameters hold.
    if (initialised.load(std::memory_order_relaxed)) {
        return;
    }
    const size_t limit = (SIZE_MAX / 2) / UNIT_SIZE * UNIT_SIZE;
    // Rounded down to whole units after the cap; a capacity below one unit is raised to one just
    // after.
    size_t capacity = (param.maxCapacity < limit ? param.maxCapacity : limit) / UNIT_SIZE * UNIT_SIZE;
    if (capacity == 0) {
        capacity = UNIT_SIZE;
    }
    totalUnits = capacity / UNIT_SIZE;
    // The infos, then the units from the first group boundary after them: the infos' pages and
    // whatever lies before that boundary are accessible from the start.
    const size_t infoBytes = RoundUpToPage(totalUnits * sizeof(UnitInfo));
    const size_t groupBytes = GROUP_UNITS * UNIT_SIZE;
    const MemMap::Option option = {MAPPING_TAG, nullptr, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                                   PROT_READ | PROT_WRITE, false};
    reservation = MemMap::MapMemory(infoBytes + groupBytes + capacity, infoBytes + groupBytes, option);
    const uintptr_t base = reinterpret_cast<uintptr_t>(reservation->GetBaseAddr());
    // Rounds up to a group boundary, which needs groupBytes to be a power of two: with 0x40000, an
    // end of the infos at 0x51000 gives 0x80000. The extra groupBytes in the mapping make room for
    // this shift.
    const uintptr_t start = (base + infoBytes + groupBytes - 1) & ~uintptr_t{groupBytes - 1};
    UnitInfo::heapStartAddress = start;
    UnitInfo::totalUnitCount = totalUnits;
    RunType::InitRunTypeMap();
    // The destructor runs for threads whose value is non-null, which TakeUnitLocked sets when it
    // first gives a thread a unit.
    const int rc = pthread_key_create(&exitKey, &UnitHeap::OnThreadExit);
    VRT_CHECK_DETAIL(rc == 0, "UnitHeap: pthread_key_create failed: %d", rc);
    // Stored last with release, so a thread that sees true in EnsureInit also sees the fields set
    // above.
    initialised.store(true, std::memory_order_release);
}

void UnitHeap::EnsureInit()
{
    if (!initialised.load(std::memory_order_acquire)) {
        Runtime* runtime = Runtime::runtime;
        Init(runtime != nullptr ? runtime->GetRuntimeParam().heapParam : HeapParam{});
    }
}

void UnitHeap::Fini()
{
    // Objects live until the process ends: the reservation stays.
}

uintptr_t UnitHeap::AllocateSlow(size_t size)
{
    EnsureInit();
    for (int64_t pending = pendingFailures.load(std::memory_order_relaxed); pending > 0;) {
        // Each success uses up one requested failure. When another thread changed the count first,
        // pending is reloaded and the loop tries again or ends at 0.
        if (pendingFailures.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed)) {
            return 0;
        }
    }
    // Rounding such a size up would wrap round to a small number.
    if (size > SIZE_MAX - (ALIGNMENT - 1)) {
        return 0;
    }
    // With an ALIGNMENT of 8, 13 becomes 16. Size 0 takes one alignment step, so it still gets an
    // address of its own.
    const size_t rounded = size == 0 ? ALIGNMENT : (size + (ALIGNMENT - 1)) & ~(ALIGNMENT - 1);
    if (rounded > UNIT_SIZE) {
        return AllocateLarge(rounded);
    }
    ThreadBuffer& buffer = tlsBuffer;
    // A buffer without a unit has cursor and end both 0, so it has no room and takes this path
    // too.
    if (rounded > buffer.end - buffer.cursor) {
        bool taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken = TakeUnitLocked(buffer, rounded);
        }
        if (!taken) {
            Collector::Instance().NoteOutOfMemory();
            return 0;
        }
        Collector::Instance().NoteUnitTaken();
    }
    const uintptr_t block = buffer.cursor;
    // Atomic because GetAllocatedSize reads the cursor from other threads; the owning thread alone
    // moves it.
    __atomic_store_n(&buffer.cursor, block + rounded, __ATOMIC_RELAXED);
    return block;
}

uintptr_t UnitHeap::AllocateLarge(size_t rounded)
{
    // Two and a half units give three. Dividing first avoids the overflow that adding UNIT_SIZE -
    // 1 could cause.
    const size_t units = rounded / UNIT_SIZE + (rounded % UNIT_SIZE != 0 ? 1 : 0);
    size_t head;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The first test comes first so that nextUnit + units stays within totalUnits when
        // CommitLocked gets it.
        if (units > totalUnits - nextUnit || !CommitLocked(nextUnit + units)) {
            head = SIZE_MAX;
        } else {
            head = nextUnit;
            nextUnit += units;
            usedUnitLimit.store(nextUnit, std::memory_order_release);
            unitsInUse += units;
            // No buffer covers a large region, so its bytes count as settled at once.
            settledBytes += rounded;
            UnitInfo* headInfo = UnitInfo::GetUnitInfo(head);
            SetUpUnit(head, RegionInfo::LARGE_HEAD_UNIT, nullptr, units, rounded);
            for (size_t i = 1; i < units; ++i) {
                // Each further unit points to the head, which alone carries the region's unit
                // count and bytes.
                SetUpUnit(head + i, RegionInfo::SUBORDINATE_UNIT, headInfo, 0, 0);
            }
        }
    }
    if (head == SIZE_MAX) {
        Collector::Instance().NoteOutOfMemory();
        return 0;
    }
    Collector::Instance().NoteUnitTaken();
    return UnitInfo::GetUnitAddress(head);
}

bool UnitHeap::CommitLocked(size_t unitEnd)
{
    if (unitEnd <= committedUnits) {
        return true;
    }
    size_t target = committedUnits + COMMIT_STEP_UNITS;
    // With 64 units committed and a step of 32, a unitEnd of 70 opens up to 96 and one of 200 up
    // to 200. The cut to totalUnits cannot fall below unitEnd, since callers ask for no more than
    // the heap has.
    target = target < unitEnd ? unitEnd : target;
    target = target > totalUnits ? totalUnits : target;
    void* start = reinterpret_cast<void*>(UnitInfo::GetUnitAddress(committedUnits));
    if (!MemMap::ProtectMemInternal(start, (target - committedUnits) * UNIT_SIZE, PROT_READ | PROT_WRITE)) {
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "UnitHeap: cannot open %zu more units",
                                      target - committedUnits);
        // committedUnits is unchanged, so a later call tries the same range again.
        return false;
    }
    committedUnits = target;
    return true;
}

// A unit of the thread's group, reserving a new group when it has none left; SIZE_MAX when the
// heap has no fresh units.
size_t UnitHeap::TakeFreshUnitLocked(ThreadBuffer& buffer)
{
    if (buffer.groupNext == buffer.groupEnd) {
        // The last group may be shorter than GROUP_UNITS.
        const size_t units = totalUnits - nextUnit < GROUP_UNITS ? totalUnits - nextUnit : GROUP_UNITS;
        if (units == 0 || !CommitLocked(nextUnit + units)) {
            return SIZE_MAX;
        }
        buffer.groupNext = nextUnit;
        buffer.groupEnd = nextUnit + units;
        nextUnit += units;
        usedUnitLimit.store(nextUnit, std::memory_order_release);
    }
    return buffer.groupNext++;
}

bool UnitHeap::TakeUnitLocked(ThreadBuffer& buffer, size_t rounded)
{
    // A fresh unit of the thread's group; else one an ended thread gave back, when it has room.
    size_t unit = buffer.groupNext != buffer.groupEnd ? TakeFreshUnitLocked(buffer) : SIZE_MAX;
    // link points at the word that names the candidate, either the list head or the previous
    // unit's link, so a unit is unlinked by overwriting that word. Links hold index + 1: 8 means
    // unit 7 and 0 ends the list. The first unit with enough room is taken.
    for (uint64_t* link = &reusableUnits; unit == SIZE_MAX && *link != 0;) {
        const size_t candidate = static_cast<size_t>(*link - 1);
        if (UNIT_SIZE - UnitInfo::GetUnitInfo(candidate)->allocatedBytes >= rounded) {
            *link = ReuseLink(candidate);
            ReuseLink(candidate) = 0;
            unit = candidate;
        } else {
            link = &ReuseLink(candidate);
        }
    }
    if (unit == SIZE_MAX) {
        unit = TakeFreshUnitLocked(buffer);
    }
    if (unit == SIZE_MAX) {
        return false; // the thread keeps the unit it has
    }
    UnitInfo* info = UnitInfo::GetUnitInfo(unit);
    // A unit from an ended thread that had used it already has its kind and is in unitsInUse;
    // counting it again would inflate the capacity.
    if (info->GetKind() == RegionInfo::FREE_UNIT) {
        ++unitsInUse;
        SetUpUnit(unit, RegionInfo::THREAD_UNIT, nullptr, 1, 0);
    }
    // Done only now that a new unit is certain. With false, the space left in the old unit is not
    // offered for reuse.
    RetireLocked(buffer, false);
    // The unit's earlier bytes now count through the cursor. If 3000 bytes were used, settledBytes
    // drops by 3000 and the cursor starts 3000 bytes in, so the total stays the same.
    settledBytes -= info->allocatedBytes;
    __atomic_store_n(&buffer.cursor, UnitInfo::GetUnitAddress(unit) + info->allocatedBytes, __ATOMIC_RELAXED);
    buffer.end = UnitInfo::GetUnitAddress(unit) + UNIT_SIZE;
    info->allocatedBytes = 0; // counted through the buffer while a thread holds the unit
    if (!buffer.listed) {
        buffer.listed = true;
        buffer.previous = nullptr;
        buffer.next = buffers;
        if (buffers != nullptr) {
            buffers->previous = &buffer;
        }
        buffers = &buffer;
        // A non-null value makes OnThreadExit run for this thread; without it the buffer would
        // stay linked after its thread-local storage is gone.
        pthread_setspecific(exitKey, &buffer);
    }
    return true;
}

void UnitHeap::GiveBackLocked(size_t unit)
{
    ReuseLink(unit) = reusableUnits;
    reusableUnits = unit + 1;
}

// The buffer's unit no longer belongs to its thread: its bytes count as settled, and a unit
// kept for reuse goes to the list of units ended threads gave back.
void UnitHeap::RetireLocked(ThreadBuffer& buffer, bool keepForReuse)
{
    if (buffer.end == 0) {
        return;
    }
    // end is the first address of the following unit, so the byte before it identifies this one.
    const size_t unit = UnitInfo::GetUnitIndexOf(buffer.end - 1);
    UnitInfo* info = UnitInfo::GetUnitInfo(unit);
    info->allocatedBytes = buffer.cursor - UnitInfo::GetUnitAddress(unit);
    settledBytes += info->allocatedBytes;
    // A full unit has nothing to offer and stays off the list.
    if (keepForReuse && buffer.cursor != buffer.end) {
        GiveBackLocked(unit);
    }
    __atomic_store_n(&buffer.cursor, 0, __ATOMIC_RELAXED);
    buffer.end = 0;
}

void UnitHeap::OnThreadExit(void* argument)
{
    auto* buffer = static_cast<ThreadBuffer*>(argument);
    UnitHeap& heap = g_processHeap;
    std::lock_guard<std::mutex> lock(heap.mutex);
    while (buffer->groupNext != buffer->groupEnd) { // fresh units the thread did not come to
        heap.GiveBackLocked(buffer->groupNext++);
    }
    heap.RetireLocked(*buffer, true); // its unit last: the next thread continues there
    if (buffer->listed) {
        (buffer->previous != nullptr ? buffer->previous->next : heap.buffers) = buffer->next;
        if (buffer->next != nullptr) {
            buffer->next->previous = buffer->previous;
        }
        // If a later destructor of this thread allocates, the buffer is listed again and the key
        // set again, which brings another call here.
        buffer->listed = false;
    }
}

size_t UnitHeap::GetMaxCapacity() const
{
    const_cast<UnitHeap*>(this)->EnsureInit();
    return totalUnits * UNIT_SIZE;
}

size_t UnitHeap::GetCurrentCapacity() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Whole units are counted, however little of them is used; units of a group that no thread has
    // come to are not.
    return unitsInUse * UNIT_SIZE;
}

size_t UnitHeap::GetAllocatedSize() const
{
    std::lock_guard<std::mutex> lock(mutex);
    uint64_t bytes = settledBytes;
    for (const ThreadBuffer* b = buffers; b != nullptr; b = b->next) {
        if (b->end != 0) {
            const uintptr_t cursor = __atomic_load_n(&b->cursor, __ATOMIC_RELAXED);
            // end - UNIT_SIZE is the unit's start, so bytes an earlier thread allocated in a
            // reused unit are included. Other threads keep allocating meanwhile, so the sum is a
            // snapshot.
            bytes += cursor - (b->end - UNIT_SIZE);
        }
    }
    return static_cast<size_t>(bytes);
}

uint8_t UnitHeap::GetNewMutatorStateByte() const
{
    return GC_PHASE_IDLE;
}

void UnitHeap::FailNext(int64_t count)
{
    // Replaces what is left of an earlier count; 0 or less lets allocations through again.
    pendingFailures.store(count, std::memory_order_relaxed);
}

} // namespace VorneRuntime
