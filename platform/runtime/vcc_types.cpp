// Type entry points: instances of templates (one per argument list), method tables, subtyping.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/type_instances.h"
#include "platform/runtime/vcc_entry_points.h"

using VorneRuntime::MTableEntry;
using VorneRuntime::TypeKind;

namespace {

using Key = std::pair<const TypeTemplate*, std::vector<const TypeInfo*>>;

// Owns the instances made here and maps each (template, arguments) to its one instance.
struct InstanceCache {
    std::mutex mutex;
    std::map<Key, TypeInfo*> instances;
    std::deque<TypeInfo> made;
    std::set<const TypeInfo*> undescribed;              // made here, not yet completed by package code
    std::deque<std::vector<TypeInfo*>> argumentVectors; // type arguments and field types
    std::deque<std::vector<uint32_t>> offsetVectors;
    std::deque<std::vector<uint32_t>> bitmaps; // {byte count, bytes}
    std::deque<std::string> names;
};

InstanceCache& Cache()
{
    static InstanceCache cache;
    return cache;
}

uint32_t ValueSize(const TypeInfo* type)
{
    return type->IsReference() ? static_cast<uint32_t>(sizeof(void*)) : type->size;
}

// A reference's, or the record's alignment (without one, that of its size: 1, 2, 4 or 8).
uint32_t ValueAlignment(const TypeInfo* type)
{
    if (type->IsReference()) {
        return static_cast<uint32_t>(alignof(void*));
    }
    if (type->Alignment() != 0) {
        return type->Alignment();
    }
    return type->size >= 8 ? 8 : type->size >= 4 ? 4 : type->size >= 2 ? 2 : 1;
}

// "<template>" "<" arguments joined by "," ">", kept for the life of the process.
const char* InstanceName(InstanceCache& cache, const TypeTemplate* typeTemplate, size_t count,
                         TypeInfo* const* arguments)
{
    std::string name = typeTemplate != nullptr && typeTemplate->name != nullptr ? typeTemplate->name : "";
    name += '<';
    for (size_t i = 0; i < count; ++i) {
        name += i == 0 ? "" : ",";
        name += arguments[i]->name != nullptr ? arguments[i]->name : "";
    }
    name += '>';
    return cache.names.emplace_back(std::move(name)).c_str();
}

// The types of an instance's fields, from the template's field-type functions (none without them).
std::vector<TypeInfo*> FieldTypes(const TypeTemplate* typeTemplate, int32_t count, TypeInfo* const* arguments)
{
    std::vector<TypeInfo*> types;
    if (typeTemplate->fieldTypeFunctions != nullptr) {
        for (uint16_t i = 0; i < typeTemplate->fieldCount; ++i) {
            types.push_back(typeTemplate->fieldTypeFunctions[i](static_cast<uint32_t>(count), arguments));
        }
    }
    return types;
}

// The bitmap word marking the given payload slots: inline on 64-bit targets up to slot 62, else a
// record kept in the cache.
VorneRuntime::GCBitmapWord BitmapWordOf(InstanceCache& cache, const std::vector<size_t>& slots)
{
    if (slots.empty()) {
        return VorneRuntime::NoReferencesBitmapWord();
    }
    const size_t highest = *std::max_element(slots.begin(), slots.end());
    if (!VorneRuntime::kImage32Bit && highest < 63) {
        uint64_t bits = 0;
        for (size_t slot : slots) {
            bits |= uint64_t{1} << slot;
        }
        return VorneRuntime::InlineBitmapWord(bits);
    }
    const size_t byteCount = highest / 8 + 1;
    std::vector<uint32_t>& words = cache.bitmaps.emplace_back(1 + (byteCount + 3) / 4, 0);
    words[0] = static_cast<uint32_t>(byteCount);
    auto* bytes = reinterpret_cast<uint8_t*>(words.data() + 1);
    for (size_t slot : slots) {
        bytes[slot / 8] = static_cast<uint8_t>(bytes[slot / 8] | (1u << (slot % 8)));
    }
    return VorneRuntime::GCBitmapWord{.record = reinterpret_cast<const VorneRuntime::GCBitmap*>(words.data())};
}

// The fields one after another, each at the next offset its alignment allows: offsets, payload
// size, alignment and the reference slots (a reference field's own, a value field's marked ones).
void LayOutFields(InstanceCache& cache, TypeInfo& instance, const std::vector<TypeInfo*>& types,
                  std::vector<size_t>& slots)
{
    std::vector<uint32_t>& offsets = cache.offsetVectors.emplace_back();
    uint32_t end = 0;
    uint32_t alignment = 1;
    for (const TypeInfo* type : types) {
        const uint32_t fieldAlignment = ValueAlignment(type);
        const uint32_t offset = (end + fieldAlignment - 1) / fieldAlignment * fieldAlignment;
        offsets.push_back(offset);
        end = offset + ValueSize(type);
        alignment = std::max(alignment, fieldAlignment);
        const size_t first = offset / VorneRuntime::kGCSlotSize;
        if (type->IsReference()) {
            slots.push_back(first);
        } else if (offset % VorneRuntime::kGCSlotSize == 0) {
            for (size_t slot = 0; slot < type->size / VorneRuntime::kGCSlotSize; ++slot) {
                if (VorneRuntime::IsReferenceSlot(type->gcBitmap, slot)) {
                    slots.push_back(first + slot);
                }
            }
        }
    }
    instance.fieldCount = static_cast<uint16_t>(types.size());
    instance.fieldOffsets = offsets.data();
    instance.fieldTypes = cache.argumentVectors.emplace_back(types).data();
    instance.size = (end + alignment - 1) / alignment * alignment;
    instance.alignment = 0x80000000u | alignment;
}

// A closure's payload: two 64-bit words, the function and the environment (its one reference).
constexpr uint32_t kClosureSize = 16;
constexpr size_t kClosureEnvironmentSlot = 8 / VorneRuntime::kGCSlotSize;

TypeInfo* MakeInstance(InstanceCache& cache, TypeTemplate* typeTemplate, int32_t count, TypeInfo* const* arguments,
                       const std::vector<TypeInfo*>& fieldTypes)
{
    const char* name = InstanceName(cache, typeTemplate, static_cast<size_t>(count), arguments);
    cache.argumentVectors.emplace_back(arguments, arguments + count);

    TypeInfo& instance = cache.made.emplace_back();
    instance.name = name;
    instance.kind = typeTemplate->kind;
    instance.typeTemplate = typeTemplate;
    instance.typeArguments = cache.argumentVectors.back().data();
    instance.extensions = typeTemplate->extensions;
    std::vector<size_t> slots;
    if (!fieldTypes.empty()) {
        LayOutFields(cache, instance, fieldTypes, slots);
    }
    switch (typeTemplate->kind) {
        case TypeKind::RawArray:
            if (count >= 1) {
                instance.size = ValueSize(arguments[0]);
                instance.super = arguments[0];
            }
            break;
        case TypeKind::CPointer:
        case TypeKind::CFunc: instance.size = sizeof(void*); break;
        case TypeKind::Closure:
            instance.size = kClosureSize;
            slots = {kClosureEnvironmentSlot};
            break;
        default: break;
    }
    // Until package code describes it, a bitmap from the fields alone.
    instance.gcBitmap = BitmapWordOf(cache, slots);
    if (fieldTypes.empty()) {
        instance.alignment = 0x80000000u | (instance.size >= 8 ? 8u : (instance.size == 0 ? 1u : instance.size));
    }
    cache.undescribed.insert(&instance);
    return &instance;
}

// Package code's description of an instance the runtime made first: every word but the name
// and the argument vector, which were handed out already.
void Complete(TypeInfo& made, const TypeInfo& description)
{
    const char* name = made.name;
    TypeInfo* const* arguments = made.typeArguments;
    made = description;
    made.name = name;
    made.typeArguments = arguments;
}

const MTableEntry* FindEntry(const TypeInfo* type, const TypeInfo* interfaceType)
{
    for (const TypeInfo* t = type; t != nullptr; t = t->kind == TypeKind::Class ? t->super : nullptr) {
        auto* entries = static_cast<const MTableEntry* const*>(t->extensions);
        for (size_t i = 0; entries != nullptr && entries[i] != nullptr; ++i) {
            if (entries[i]->interfaceType == interfaceType) {
                return entries[i];
            }
        }
    }
    return nullptr;
}

} // namespace

TypeInfo* QV_VCC_GetOrCreateTypeInfo(TypeTemplate* typeTemplate, int32_t argumentCount, TypeInfo* const* arguments)
{
    InstanceCache& cache = Cache();
    const int32_t count = argumentCount > 0 ? argumentCount : 0;
    Key key{typeTemplate, std::vector<const TypeInfo*>(arguments, arguments + count)};
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto found = cache.instances.find(key);
        if (found != cache.instances.end()) {
            return found->second;
        }
    }
    // Field-type functions may ask for instances themselves: called without the lock.
    const std::vector<TypeInfo*> fieldTypes = FieldTypes(typeTemplate, count, arguments);
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto found = cache.instances.find(key);
    if (found != cache.instances.end()) {
        return found->second;
    }
    TypeInfo* instance = MakeInstance(cache, typeTemplate, count, arguments, fieldTypes);
    cache.instances.emplace(std::move(key), instance);
    return instance;
}

TypeInfo* QvStandIn_InternTypeInfo(TypeInfo* instance)
{
    InstanceCache& cache = Cache();
    uint32_t count = instance->typeTemplate != nullptr ? instance->typeTemplate->typeParameterCount : 0;
    Key key{instance->typeTemplate,
            std::vector<const TypeInfo*>(instance->typeArguments, instance->typeArguments + count)};
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto [entry, inserted] = cache.instances.emplace(std::move(key), instance);
    if (inserted && instance->name == nullptr) {
        instance->name = InstanceName(cache, instance->typeTemplate, count, instance->typeArguments);
    }
    if (!inserted && cache.undescribed.erase(entry->second) != 0) {
        Complete(*entry->second, *instance);
    }
    return entry->second;
}

void* const* QV_VCC_GetMTable(const TypeInfo* receiver, const TypeInfo* interfaceType)
{
    const MTableEntry* entry = FindEntry(receiver, interfaceType);
    return entry != nullptr ? entry->functions : nullptr;
}

TypeInfo* QV_VCC_GetMethodOuterTI(const TypeInfo* receiver, const TypeInfo* interfaceType, int64_t, int64_t)
{
    const MTableEntry* entry = FindEntry(receiver, interfaceType);
    return entry != nullptr ? static_cast<TypeInfo*>(entry->extendedType) : nullptr;
}

void QV_VCC_UpdateVMT(const TypeInfo*)
{
    // Method tables are complete in the image; nothing to prepare.
}

bool QV_VCC_IsSubType(const TypeInfo* type, const TypeInfo* super)
{
    for (const TypeInfo* t = type; t != nullptr; t = t->kind == TypeKind::Class ? t->super : nullptr) {
        if (t == super) {
            return true;
        }
        auto* entries = static_cast<const MTableEntry* const*>(t->extensions);
        for (size_t i = 0; entries != nullptr && entries[i] != nullptr; ++i) {
            auto* implemented = static_cast<const TypeInfo*>(entries[i]->interfaceType);
            if (implemented == super) {
                return true;
            }
            // An interface lists the interfaces it extends as entries of its own.
            if (implemented != t && implemented->kind == TypeKind::Interface && QV_VCC_IsSubType(implemented, super)) {
                return true;
            }
        }
    }
    return false;
}

bool QV_VCC_IsTupleTypeOf(const void* boxedValue, const TypeInfo* tupleType)
{
    return boxedValue != nullptr &&
        QV_VCC_IsSubType(static_cast<const VorneRuntime::ManagedObject*>(boxedValue)->typeInfo, tupleType);
}

std::vector<const TypeInfo*> VorneRuntime::StandIn::RuntimeTypeInstances()
{
    InstanceCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    std::vector<const TypeInfo*> instances;
    instances.reserve(cache.instances.size());
    for (const auto& entry : cache.instances) {
        instances.push_back(entry.second);
    }
    return instances;
}
