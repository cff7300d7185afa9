// The mark walk: known types and static ranges at the start, then a depth-first scan.
#include "platform/runtime/mark_walk.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/runtime/logger.h"
#include "platform/runtime/package_registry.h"
#include "platform/runtime/type_instances.h"
#include "platform/runtime/unit_heap.h"

namespace VorneRuntime {

namespace {

using UnitInfo = RegionInfo::UnitInfo;
// Marks everything reachable from the given roots and counts what it finds in the caller's
// GCStats. VisitRoot checks a root's target and queues it; Drain then scans queued objects, and
// Scan feeds their reference fields back through VisitField into the same queue. A value must pass
// IsObject before it is queued, so Scan can rely on a plausible address and a known type. Known
// types and static ranges are gathered once in the constructor, so the walk does not notice
// modules or packages loaded later.
constexpr uintptr_t kSlot = sizeof(void*);

int AddReadableSegments(dl_phdr_info* info, size_t, void* data)
{
    auto* ranges = static_cast<std::vector<std::pair<uintptr_t, uintptr_t>>*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_R) != 0) {
            const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            // p_memsz, unlike the file size, includes zero-initialised data such as .bss, where
            // static objects may also live.
            ranges->emplace_back(start, start + segment.p_memsz);
        }
    }
    // A non-zero result would stop dl_iterate_phdr before it has visited the remaining modules.
    return 0;
}

bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

const char* NameOf(const TypeInfo* ti)
{
    return ti->name != nullptr ? ti->name : "?";
}

bool IsValueKind(TypeKind kind)
{
    return kind == TypeKind::Tuple || kind == TypeKind::Struct || kind == TypeKind::Enum;
}

// Header and payload of an object of a non-array kind, in whole 8-byte steps.
uint64_t InstanceBytes(const TypeInfo* ti)
{
    // The size is widened to 64 bits before adding, so a large value cannot wrap. A size of 12
    // becomes 12 + 8 + 7 = 27, which rounds down to 24.
    return (uint64_t{ti->size} + kSlot + 7) & ~uint64_t{7};
}

} // namespace

// Works on its own copy of the registered types, because the walk adds runtime-made and exported
// records to the set without changing the caller's.
MarkWalk::MarkWalk(GCStats& stats, const std::unordered_set<const TypeInfo*>& registeredTypes)
    : stats(stats), knownTypes(registeredTypes)
{
    for (const TypeInfo* ti : StandIn::RuntimeTypeInstances()) {
        knownTypes.insert(ti);
    }
    for (const LoadedPackage& package : PackageRegistry::Instance().Packages()) {
        const SectionRange& section = package.image.Section(MetadataSection::TypeInfo);
        if (!section.IsAbsent()) {
            typeInfoSections.emplace_back(section.start, section.start + section.size);
        }
    }
    dl_iterate_phdr(&AddReadableSegments, &staticRanges);
}

// Goes from cheap to costly: alignment, section ranges, cached verdicts, then a dladdr lookup. It
// never reads through ti, which may be an arbitrary word taken from a supposed object header.
bool MarkWalk::IsKnownTypeInfo(const TypeInfo* ti) const
{
    const auto address = reinterpret_cast<uintptr_t>(ti);
    if (address % alignof(TypeInfo) != 0) {
        return false;
    }
    for (const Range& section : typeInfoSections) {
        if (address >= section.first && address < section.second) {
            return true;
        }
    }
    if (knownTypes.count(ti) != 0) {
        return true;
    }
    if (unknownTypes.count(ti) != 0) {
        return false;
    }
    // An exported record a program refers to may have been copied into the program (a copy
    // relocation): it is then the record of that name in the program, out of any typeinfo section.
    Dl_info symbol{};
    // The address must be the exact start of the symbol, since dladdr also names the nearest
    // symbol for addresses inside one.
    const bool exported = dladdr(ti, &symbol) != 0 && symbol.dli_saddr == ti && symbol.dli_sname != nullptr &&
        EndsWith(symbol.dli_sname, ".ti");
    (exported ? knownTypes : unknownTypes).insert(ti);
    return exported;
}

// Heap addresses are judged by their unit and never fall through to the static ranges. In a thread
// unit any 16-byte aligned address may start an object, bounded by the unit's end; a large region
// holds one object at its very start.
uintptr_t MarkWalk::ObjectLimit(uintptr_t address) const
{
    if (address % kSlot != 0) {
        return 0;
    }
    if (UnitHeap::Process().IsInUsedUnits(address)) {
        const size_t unit = UnitInfo::GetUnitIndexOf(address);
        const UnitInfo* info = UnitInfo::GetUnitInfo(unit);
        const uintptr_t unitStart = UnitInfo::GetUnitAddress(unit);
        if (address % UnitHeap::ALIGNMENT != 0) {
            return 0;
        }
        if (info->GetKind() == RegionInfo::THREAD_UNIT) {
            return unitStart + RegionInfo::UNIT_SIZE;
        }
        if (info->GetKind() == RegionInfo::LARGE_HEAD_UNIT && address == unitStart) {
            // The whole region counts as room: with regionUnitCount 3 the limit lies three
            // UNIT_SIZE past the start.
            return unitStart + static_cast<uintptr_t>(info->regionUnitCount) * RegionInfo::UNIT_SIZE;
        }
        return 0;
    }
    for (const Range& range : staticRanges) {
        // At least one whole slot must remain, or reading the type info word would run past the
        // segment.
        if (address >= range.first && address < range.second && range.second - address >= kSlot) {
            return range.second;
        }
    }
    return 0;
}

bool MarkWalk::IsObject(uintptr_t address) const
{
    // The order matters: the header is read only after ObjectLimit has accepted the address.
    return ObjectLimit(address) != 0 && IsKnownTypeInfo(reinterpret_cast<const BaseObject*>(address)->GetTypeInfo());
}

void MarkWalk::Queue(uintptr_t address)
{
    // Marking happens when an object is queued, not when it is scanned. An object reached by
    // several paths, or through a cycle, therefore enters pending just once, and the walk ends.
    if (marked.insert(address).second) {
        pending.push_back(address);
    }
}

void MarkWalk::VisitRoot(void** slot)
{
    const auto value = reinterpret_cast<uintptr_t>(*slot);
    if (value == 0) {
        return;
    }
    ++stats.rootSlots;
    if (!IsObject(value)) {
        ++stats.badReferences;
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "GC: root %p holds %p, which is no object",
                                      static_cast<void*>(slot), *slot);
        return;
    }
    Queue(value);
}

void MarkWalk::VisitField(uintptr_t object, RefField<false>& field)
{
    // The value is taken from the RefField accessor, and null fields are left out of the counts.
    const uintptr_t value = field.GetFieldValue();
    if (value == 0) {
        return;
    }
    ++stats.referenceSlots;
    if (!IsObject(value)) {
        ++stats.badReferences;
        const TypeInfo* ti = reinterpret_cast<const BaseObject*>(object)->GetTypeInfo();
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "GC: %p (%s) holds %p at offset %zu, which is no object",
                                      reinterpret_cast<void*>(object), NameOf(ti), reinterpret_cast<void*>(value),
                                      static_cast<size_t>(reinterpret_cast<uintptr_t>(&field) - object));
        return;
    }
    Queue(value);
}

// Looks for references the type's bitmap fails to list, by testing the unlisted words of one
// payload or array element. A hit is only counted and logged, as a plain integer may happen to
// equal an object's address.
void MarkWalk::CheckUnlisted(uintptr_t object, const TypeInfo* ti, uintptr_t start, uint64_t size, GCBitmapWord bitmap)
{
    // Only whole slots are read: a size of 20 checks offsets 0 and 8 and leaves the last 4 bytes
    // alone.
    for (uint64_t offset = 0; offset + kSlot <= size; offset += kSlot) {
        if (IsReferenceSlot(bitmap, static_cast<size_t>(offset / kSlot))) {
            continue;
        }
        const uintptr_t word = *reinterpret_cast<const uintptr_t*>(start + offset);
        // Limited to heap targets, so an unlisted word that leads to a static object is not
        // reported.
        if (word != 0 && UnitHeap::Process().IsInUsedUnits(word) && IsObject(word)) {
            ++stats.unlistedReferences;
            Logger::GetLogger().FormatLog(RTLOG_ERROR, true,
                                          "GC: %p (%s) holds a reference to %p at offset %zu outside its GC bitmap",
                                          reinterpret_cast<void*>(object), NameOf(ti), reinterpret_cast<void*>(word),
                                          static_cast<size_t>(start + offset - object));
        }
    }
}

void MarkWalk::Scan(uintptr_t object)
{
    const TypeInfo* ti = reinterpret_cast<const BaseObject*>(object)->GetTypeInfo();
    // Not 0 here, because queued addresses have already passed IsObject.
    const uintptr_t limit = ObjectLimit(object);
    const RefFieldVisitor visitor = [this, object](RefField<false>& field) { VisitField(object, field); };
    uint64_t bytes;
    if (ti->kind == TypeKind::RawArray) {
        const auto* array = reinterpret_cast<const MArray*>(object);
        const TypeInfo* component = ti->super;
        const uint64_t length = array->GetLength();
        const uint64_t room = limit - array->GetDataStart();
        // room wraps if the memory ends before the array data, but the DATA_OFFSET test comes
        // earlier in the condition, so a wrapped value is not used. Dividing avoids overflow in
        // length * size: with 100 bytes of room and 16-byte elements, 6 pass and 7 are rejected.
        if (component == nullptr || limit - object < MArray::DATA_OFFSET ||
            (ti->size != 0 && length > room / ti->size)) {
            ++stats.badReferences;
            Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "GC: array %p (%s) reaches past its memory",
                                          reinterpret_cast<void*>(object), NameOf(ti));
            return;
        }
        ++stats.arrayObjects;
        const uint64_t dataBytes = length * ti->size;
        bytes = MArray::DATA_OFFSET + dataBytes;
        // Arrays whose components are neither values nor references skip the field walk and count
        // only towards the totals.
        if (IsValueKind(component->kind) || component->IsReference()) {
            array->ForEachRefFieldInRange(visitor, array->GetDataStart(), array->GetDataStart() + dataBytes);
        }
        if (IsValueKind(component->kind)) {
            for (uint64_t i = 0; i < length; ++i) {
                // Each element is checked against the component's bitmap, whose slot 0 is the
                // element's first word. Value elements carry no header to skip.
                CheckUnlisted(object, ti, static_cast<uintptr_t>(array->GetDataStart() + i * ti->size), ti->size,
                              component->gcBitmap);
            }
        }
    } else if (ti->IsObjectType()) {
        bytes = InstanceBytes(ti);
        // Subtracting from the limit avoids the overflow that object + bytes could cause.
        if (bytes > limit - object) {
            ++stats.badReferences;
            Logger::GetLogger().FormatLog(RTLOG_ERROR, true, "GC: %p (%s) reaches past its memory",
                                          reinterpret_cast<void*>(object), NameOf(ti));
            return;
        }
        // Bitmap slots count from the word after the type info, hence the kSlot offset here and in
        // the check below.
        GCTib(ti->gcBitmap).ForEachBitmapWord(object + kSlot, visitor);
        CheckUnlisted(object, ti, object + kSlot, bytes - kSlot, ti->gcBitmap);
    } else {
        ++stats.badReferences;
        Logger::GetLogger().FormatLog(RTLOG_ERROR, true,
                                      "GC: %p has the type %s of kind 0x%02x, which is no object kind",
                                      reinterpret_cast<void*>(object), NameOf(ti), static_cast<unsigned>(ti->kind));
        return;
    }
    // Objects rejected above return early, so these totals cover only objects that fit their
    // memory.
    ++stats.reachedObjects;
    stats.reachedBytes += bytes;
    // Unit info is looked up only once the address is known to lie in used units, as in
    // ObjectLimit.
    if (!UnitHeap::Process().IsInUsedUnits(object)) {
        ++stats.staticObjects;
    } else if (UnitInfo::GetUnitInfo(UnitInfo::GetUnitIndexOf(object))->GetKind() == RegionInfo::LARGE_HEAD_UNIT) {
        ++stats.largeObjects;
    }
}

void MarkWalk::Drain()
{
    // An explicit stack replaces recursion, so a long linked list cannot exhaust the native stack.
    // The entry is popped before Scan, which may push more.
    while (!pending.empty()) {
        const uintptr_t object = pending.back();
        pending.pop_back();
        Scan(object);
    }
}

} // namespace VorneRuntime
