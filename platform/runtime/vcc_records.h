// Type records of the package image as the compiled-code entry points read them: TypeKind,
// TypeInfo, TypeTemplate and the method-table entry (64-bit and 32-bit ARM forms), plus the
// stand-in's class reflection record. The first part mirrors the image-format headers and is
// replaced by them once they are shared.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VorneRuntime {

enum class TypeKind : uint8_t {
    Nothing = 0,
    Unit = 1,
    Bool = 2,
    Rune = 3,
    UInt8 = 4,
    UInt16 = 5,
    UInt32 = 6,
    UInt64 = 7,
    UIntNative = 8,
    Int8 = 9,
    Int16 = 10,
    Int32 = 11,
    Int64 = 12,
    IntNative = 13,
    Float16 = 14,
    Float32 = 15,
    Float64 = 16,
    CString = 17,
    CPointer = 0x12,
    CFunc = 0x13,
    VArray = 0x14,
    Tuple = 0x15,
    Struct = 0x16,
    Enum = 0x17,
    Class = 0x80,
    Interface = 0x81,
    RawArray = 0x82,
    Closure = 0x83,
    EnumConstructor = 0x84,
};

// Bit 7 of the kind marks a reference type (an object on the heap).
constexpr bool IsReferenceKind(TypeKind kind)
{
    return (static_cast<uint8_t>(kind) & 0x80) != 0;
}

struct TypeTemplate;

// The bitmap word of a type info: a record pointer, or on 64-bit targets an inline bitmap.
union GCBitmapWord {
    const void* record;
    uintptr_t bits;
};

// The run-time description of one concrete type; every heap object starts with a pointer to one.
struct TypeInfo {
    const char* name;
    TypeKind kind;
    uint8_t flags;
    uint16_t fieldCount;
    uint32_t size; // instance size; for a RawArray the element size
    GCBitmapWord gcBitmap;
    uint32_t reserved0;
    uint32_t alignment;
    const uint32_t* fieldOffsets;
    TypeTemplate* typeTemplate;
    TypeInfo* const* typeArguments;
    TypeInfo* const* fieldTypes;
    TypeInfo* super; // super class, or the element type of a RawArray
    void* extensions; // null-terminated list of MTableEntry pointers
    uint32_t word80;
#if UINTPTR_MAX != UINT32_MAX
    uint32_t word84;
#endif
    void* reflection;

    bool IsReference() const { return IsReferenceKind(kind); }
};

// A generic type's description; instances come from QV_VCC_GetOrCreateTypeInfo.
struct TypeTemplate {
    const char* name;
    TypeKind kind;
    uint8_t flags;
    uint16_t fieldCount;
    uint32_t typeParameterCount;
    const void* fieldTypeFunctions;
    void* callback;
    uintptr_t reserved0;
    void* reflection;
    void* extensions;
    uint32_t marker; // 0x8000 in compiled packages' templates
#if UINTPTR_MAX != UINT32_MAX
    uint32_t reserved1;
#endif
};

// One implementation of an interface (or of a class's overridable methods) for a type: the
// function vector lists the implementations in the interface's slot order.
struct MTableEntry {
    uint32_t isGeneric;
    uint8_t flags0;
    uint8_t flags1;
    uint16_t functionCount;
    void* extendedType;
    void* interfaceType;
    void* whereCheck;
    void* const* functions;
    uint32_t reserved0;
    uint32_t reserved1;
};

#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(TypeInfo) == 56);
static_assert(offsetof(TypeInfo, super) == 40);
static_assert(offsetof(TypeInfo, reflection) == 52);
static_assert(sizeof(TypeTemplate) == 36);
static_assert(sizeof(MTableEntry) == 32);
#else
static_assert(sizeof(TypeInfo) == 96);
static_assert(offsetof(TypeInfo, size) == 12);
static_assert(offsetof(TypeInfo, alignment) == 28);
static_assert(offsetof(TypeInfo, fieldOffsets) == 32);
static_assert(offsetof(TypeInfo, super) == 64);
static_assert(offsetof(TypeInfo, extensions) == 72);
static_assert(offsetof(TypeInfo, reflection) == 88);
static_assert(sizeof(TypeTemplate) == 64);
static_assert(offsetof(TypeTemplate, callback) == 24);
static_assert(offsetof(TypeTemplate, marker) == 56);
static_assert(sizeof(MTableEntry) == 48);
#endif

// The header of every heap object. Package classes derive from it, so a handler here can catch
// any thrown package object by this pointer type.
struct ManagedObject {
    TypeInfo* typeInfo;
};

// The reflection record of a class in this stand-in: the thunk that throws an object of the
// class as a C++ exception of its own type.
struct ClassReflection {
    void (*throwThunk)(void* object); // does not return
};

} // namespace VorneRuntime
