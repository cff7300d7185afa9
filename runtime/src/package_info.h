// PackageInfo: a package's reflection record (section .qvmetadata.reflect.pkginfo) and the
// runtime's lookups over the chain of loaded packages that `next` links.
//
// Entries follow the fixed part: the type-info pointers, the template pointers, then one
// self-relative offset per global function's reflection record, then one per global
// variable's (0 for none). Every entry is pointer-sized (8 bytes on 64-bit targets).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/image_word.h"
#include "runtime/src/type_info.h"

namespace VorneRuntime {

inline constexpr size_t TYPEINFO_PTR_SIZE = sizeof(TypeInfo*);
inline constexpr size_t kTemplatePtrSize = sizeof(TypeTemplate*);
inline constexpr size_t kReflectOffsetSize = sizeof(intptr_t);

class PackageInfo {
public:
    PackageInfo* next{}; // the next package in the runtime's chain (0 in the file)
    uint32_t typeInfoCount{};
    uint32_t templateCount{};
    uint32_t globalFunctionCount{};
    uint32_t furtherCounts[kImage32Bit ? 4 : 3]{};
    intptr_t moduleName{};  // S (S64 on 64-bit): "std"
    intptr_t packageName{}; // S: "std.core"
    intptr_t thirdName{};   // S: "NullString"
    uintptr_t reserved[2]{};

    // The first type info named `name` in this record or the ones after it; null if none.
    TypeInfo* GetTypeInfo(const char* name) const;
    // The first non-null template named `name` in this record or the ones after it.
    TypeTemplate* GetTypeTemplate(const char* name) const;
    // The index-th type-info entry; callers pass index < typeInfoCount.
    TypeInfo* GetTypeInfo(uint32_t index) const;
    // The reflection record of the index-th global function, or null (entry 0, or index
    // beyond the function count).
    void* GetGlobalMethodInfo(uint32_t index) const;
    // The reflection record of the index-th global variable, or null for an entry of 0.
    void* GetGlobalFieldInfo(uint32_t index) const;

    const char* ModuleName() const { return ResolveSelfRelative<const char>(&moduleName); }
    const char* PackageName() const { return ResolveSelfRelative<const char>(&packageName); }
    const char* ThirdName() const { return ResolveSelfRelative<const char>(&thirdName); }

    const uint8_t* Entries() const { return reinterpret_cast<const uint8_t*>(this + 1); }

private:
    void* ReflectRecordAt(size_t entryOffset) const;
};

#if QV_IMAGE_32BIT
static_assert(sizeof(PackageInfo) == 52);
static_assert(offsetof(PackageInfo, typeInfoCount) == 4);
static_assert(offsetof(PackageInfo, templateCount) == 8);
static_assert(offsetof(PackageInfo, globalFunctionCount) == 12);
static_assert(offsetof(PackageInfo, furtherCounts) == 16);
static_assert(offsetof(PackageInfo, moduleName) == 32);
static_assert(offsetof(PackageInfo, packageName) == 36);
static_assert(offsetof(PackageInfo, thirdName) == 40);
static_assert(offsetof(PackageInfo, reserved) == 44);
#else
static_assert(sizeof(PackageInfo) == 72);
static_assert(offsetof(PackageInfo, typeInfoCount) == 8);
static_assert(offsetof(PackageInfo, templateCount) == 12);
static_assert(offsetof(PackageInfo, globalFunctionCount) == 16);
static_assert(offsetof(PackageInfo, furtherCounts) == 20);
static_assert(offsetof(PackageInfo, moduleName) == 32);
static_assert(offsetof(PackageInfo, packageName) == 40);
static_assert(offsetof(PackageInfo, thirdName) == 48);
static_assert(offsetof(PackageInfo, reserved) == 56);
#endif
static_assert(TYPEINFO_PTR_SIZE == (kImage32Bit ? 4 : 8));

// One pointer-sized entry after the fixed part.
union PackageInfoEntry {
    TypeInfo* typeInfo;
    TypeTemplate* typeTemplate;
    intptr_t offset; // self-relative offset of a reflection record, 0 for none
};
static_assert(sizeof(PackageInfoEntry) == TYPEINFO_PTR_SIZE);

// A PackageInfo with N entries, for records defined in C++ (tests, package libraries).
template <size_t N>
struct PackageInfoRecord {
    PackageInfo info;
    PackageInfoEntry entries[N];
};
static_assert(offsetof(PackageInfoRecord<1>, entries) == sizeof(PackageInfo));

} // namespace VorneRuntime
