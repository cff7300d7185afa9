// Type entry points: instances of templates (one per argument list), method tables, subtyping.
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
    std::set<const TypeInfo*> undescribed; // made here, not yet completed by package code
    std::deque<std::vector<TypeInfo*>> argumentVectors;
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

// A closure's one reference: its environment, payload slot 1.
VorneRuntime::GCBitmapWord ClosureBitmapWord()
{
    static VorneRuntime::GCBitmapRecord<1> record = {{1}, {0x02}};
    return VorneRuntime::kImage32Bit ? VorneRuntime::GCBitmapWord{.record = &record.header}
                                     : VorneRuntime::InlineBitmapWord(0x02);
}

TypeInfo* MakeInstance(InstanceCache& cache, TypeTemplate* typeTemplate, int32_t count, TypeInfo* const* arguments)
{
    const char* name = InstanceName(cache, typeTemplate, static_cast<size_t>(count), arguments);
    cache.argumentVectors.emplace_back(arguments, arguments + count);

    TypeInfo& instance = cache.made.emplace_back();
    instance.name = name;
    instance.kind = typeTemplate->kind;
    instance.typeTemplate = typeTemplate;
    instance.typeArguments = cache.argumentVectors.back().data();
    instance.extensions = typeTemplate->extensions;
    instance.gcBitmap = VorneRuntime::NoReferencesBitmapWord(); // until package code describes it
    switch (typeTemplate->kind) {
    case TypeKind::RawArray:
        if (count >= 1) {
            instance.size = ValueSize(arguments[0]);
            instance.super = arguments[0];
        }
        break;
    case TypeKind::CPointer:
    case TypeKind::CFunc:
        instance.size = sizeof(void*);
        break;
    case TypeKind::Closure:
        instance.size = 2 * sizeof(void*); // function and environment, after the header
        instance.gcBitmap = ClosureBitmapWord();
        break;
    default:
        break;
    }
    instance.alignment = 0x80000000u | (instance.size >= 8 ? 8u : (instance.size == 0 ? 1u : instance.size));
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
    Key key{typeTemplate, std::vector<const TypeInfo*>(arguments, arguments + (argumentCount > 0 ? argumentCount : 0))};
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto found = cache.instances.find(key);
    if (found != cache.instances.end()) {
        return found->second;
    }
    TypeInfo* instance = MakeInstance(cache, typeTemplate, argumentCount > 0 ? argumentCount : 0, arguments);
    cache.instances.emplace(std::move(key), instance);
    return instance;
}

TypeInfo* QvStandIn_InternTypeInfo(TypeInfo* instance)
{
    InstanceCache& cache = Cache();
    uint32_t count = instance->typeTemplate != nullptr ? instance->typeTemplate->typeParameterCount : 0;
    Key key{instance->typeTemplate, std::vector<const TypeInfo*>(instance->typeArguments,
                                                                 instance->typeArguments + count)};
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
