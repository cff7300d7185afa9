// PackageInfo lookups over the chain of loaded packages.
#include "runtime/src/package_info.h"

#include <cstring>

namespace VorneRuntime {

namespace {

template <typename T>
T* EntryPointer(const PackageInfo* info, size_t entryOffset)
{
    // Copying with memcpy keeps the read independent of the alignment and declared type of the
    // bytes behind Entries(). The offset counts bytes, not entries.
    T* value;
    std::memcpy(&value, info->Entries() + entryOffset, sizeof(value));
    return value;
}

size_t TemplatesOffset(const PackageInfo* info)
{
    return info->typeInfoCount * TYPEINFO_PTR_SIZE;
}

// Reflection offsets begin after both pointer tables: 3 type infos and 2 templates on a 64-bit
// target give 3 * 8 + 2 * 8 = byte 40.
size_t FunctionsOffset(const PackageInfo* info)
{
    return TemplatesOffset(info) + info->templateCount * kTemplatePtrSize;
}

} // namespace

TypeInfo* PackageInfo::GetTypeInfo(const char* name) const
{
    for (const PackageInfo* p = this; p != nullptr; p = p->next) {
        for (uint32_t i = 0; i < p->typeInfoCount; ++i) {
            TypeInfo* ti = EntryPointer<TypeInfo>(p, i * TYPEINFO_PTR_SIZE);
            // Null entries and unnamed type infos are skipped because strcmp needs two real
            // strings; the name passed in must not be null either.
            if (ti != nullptr && ti->name != nullptr && std::strcmp(name, ti->name) == 0) {
                return ti;
            }
        }
    }
    return nullptr;
}

TypeTemplate* PackageInfo::GetTypeTemplate(const char* name) const
{
    for (const PackageInfo* p = this; p != nullptr; p = p->next) {
        // Recomputed for each record, as it depends on that package's own typeInfoCount.
        const size_t start = TemplatesOffset(p);
        for (uint32_t i = 0; i < p->templateCount; ++i) {
            TypeTemplate* tt = EntryPointer<TypeTemplate>(p, start + i * kTemplatePtrSize);
            if (tt != nullptr && tt->name != nullptr && std::strcmp(name, tt->name) == 0) {
                return tt;
            }
        }
    }
    return nullptr;
}

TypeInfo* PackageInfo::GetTypeInfo(uint32_t index) const
{
    return EntryPointer<TypeInfo>(this, index * TYPEINFO_PTR_SIZE);
}

void* PackageInfo::ReflectRecordAt(size_t entryOffset) const
{
    // The entry's address is passed, not its value, because the stored offset is relative to the
    // entry's own place.
    return const_cast<void*>(static_cast<const void*>(
        ResolveSelfRelative<const uint8_t>(reinterpret_cast<const intptr_t*>(Entries() + entryOffset))));
}

void* PackageInfo::GetGlobalMethodInfo(uint32_t index) const
{
    if (index >= globalFunctionCount) {
        return nullptr;
    }
    return ReflectRecordAt(FunctionsOffset(this) + index * kReflectOffsetSize);
}

void* PackageInfo::GetGlobalFieldInfo(uint32_t index) const
{
    // Variable entries follow those of the functions: with 2 global functions, index 1 is slot 3,
    // 24 bytes past FunctionsOffset on 64-bit targets.
    return ReflectRecordAt(FunctionsOffset(this) + (globalFunctionCount + index) * kReflectOffsetSize);
}

} // namespace VorneRuntime
