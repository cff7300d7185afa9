// Type records of the package image: the kind byte, the GC reference bitmap forms, TypeInfo
// (one concrete type; every heap object starts with a pointer to one) and TypeTemplate (a
// generic type, instantiated at run time). 32-bit ARM and 64-bit layouts are pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/image_word.h"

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

// Bit 7 marks a reference type (an object on the heap): kinds 0x80 to 0x87.
constexpr bool IsReferenceKind(TypeKind k)
{
    return (static_cast<uint8_t>(k) & 0x80u) != 0;
}
// Kinds of which an object may be instantiated: 0x80 and 0x83 to 0x87.
constexpr bool IsObjectKind(TypeKind k)
{
    const auto v = static_cast<uint8_t>(k);
    return v == 0x80u || (v >= 0x83u && v <= 0x87u);
}

// GC reference bitmap record: u32 byte count n, then n bytes. Bit j of byte i marks
// pointer-sized payload slot 8 * i + j as a reference.
struct GCBitmap {
    uint32_t byteCount;
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(GCBitmap) == 4);

// A bitmap record with its bytes, for records defined in C++: &record.header is the GCBitmap
// (a constant address, usable in static initialisers).
template <size_t N>
struct GCBitmapRecord {
    GCBitmap header{N};
    uint8_t bytes[N]{};
};
static_assert(offsetof(GCBitmapRecord<3>, bytes) == sizeof(GCBitmap));

inline constexpr size_t kGCSlotSize = sizeof(void*);
constexpr size_t GCSlotByteOffset(size_t slot)
{
    return slot * kGCSlotSize;
}

inline bool IsReferenceSlot(const GCBitmap& bitmap, size_t slot)
{
    const size_t byte = slot / 8;
    return byte < bitmap.byteCount && ((bitmap.Bytes()[byte] >> (slot % 8)) & 1u) != 0;
}

// A type info's bitmap word. On 64-bit targets a word with bit 63 set is an inline bitmap
// (slot i is bit i, bits 0 to 62; 0x8000000000000000 means no references); otherwise, and
// always on 32-bit ARM, it points to a GCBitmap record or is 0.
union GCBitmapWord {
    const GCBitmap* record;
    uintptr_t bits;
};
static_assert(sizeof(GCBitmapWord) == sizeof(void*));

inline constexpr uint64_t kInlineBitmapFlag = uint64_t{1} << 63;
inline bool IsInlineBitmap(GCBitmapWord w)
{
    return !kImage32Bit && (uint64_t{w.bits} & kInlineBitmapFlag) != 0;
}

// The inline word marking slots 0 to 62 by their bits (64-bit targets only).
constexpr GCBitmapWord InlineBitmapWord(uint64_t slots)
{
    return GCBitmapWord{.bits = static_cast<uintptr_t>(kInlineBitmapFlag | slots)};
}
// The word of a type without references: 0x8000000000000000, or 0 on 32-bit ARM.
constexpr GCBitmapWord NoReferencesBitmapWord()
{
    return kImage32Bit ? GCBitmapWord{.record = nullptr} : InlineBitmapWord(0);
}

inline bool IsReferenceSlot(GCBitmapWord w, size_t slot)
{
    if (IsInlineBitmap(w)) {
        return slot < 63 && ((uint64_t{w.bits} >> slot) & 1u) != 0;
    }
    return w.record != nullptr && IsReferenceSlot(*w.record, slot);
}

struct TypeTemplate;

struct TypeInfo {
    const char* name{}; // "std.core:StringBuilder", in .qvmetadata.type.fields
    TypeKind kind{};
    uint8_t flags{}; // FLAG_* bits
    uint16_t fieldCount{};
    uint32_t size{}; // instance size; for a RawArray the element size
    GCBitmapWord gcBitmap{};
    uint32_t reserved0{};             // 0
    uint32_t alignment{};             // low byte the alignment, bit 31 always set
    const uint32_t* fieldOffsets{};   // one payload offset per field, or null
    TypeTemplate* typeTemplate{};     // the template this type instantiates, or null
    TypeInfo* const* typeArguments{}; // one per type argument, or null
    TypeInfo* const* fieldTypes{};    // one per field, or null
    TypeInfo* super{};                // super class, or a RawArray's element type, or null
    void* extensions{};               // entry in .qvmetadata.innerty.eds, or null
    uint32_t word80{};                // 0 (on 32-bit ARM the word at 48)
#if !QV_IMAGE_32BIT
    uint32_t word84{};
#endif
    void* reflection{}; // record in .qvmetadata.reflect.gv, or null

    bool IsReference() const
    {
        return IsReferenceKind(kind);
    }
    bool IsObjectType() const
    {
        return IsObjectKind(kind);
    }
    uint8_t Alignment() const
    {
        return static_cast<uint8_t>(alignment & 0xFFu);
    }
};

// Field-type function of a template: the type info of one field for the given type arguments.
using FieldTypeFunction = TypeInfo* (*)(uint32_t typeArgumentCount, TypeInfo* const* typeArguments);

inline constexpr uint32_t kTypeTemplateMarker = 0x8000u;

struct TypeTemplate {
    const char* name{}; // "Array"
    TypeKind kind{};
    uint8_t flags{};
    uint16_t fieldCount{};
    uint32_t typeParameterCount{};
    const FieldTypeFunction* fieldTypeFunctions{}; // or null
    void* callback{};                              // a further generated callback, or null
    uintptr_t reserved0{};                         // 0
    void* reflection{};                            // or null
    void* extensions{};                            // or null
    uint32_t marker = kTypeTemplateMarker;
#if !QV_IMAGE_32BIT
    uint32_t reserved1{}; // 0
#endif
};

#if QV_IMAGE_32BIT
static_assert(sizeof(TypeInfo) == 56);
static_assert(offsetof(TypeInfo, kind) == 4);
static_assert(offsetof(TypeInfo, flags) == 5);
static_assert(offsetof(TypeInfo, fieldCount) == 6);
static_assert(offsetof(TypeInfo, size) == 8);
static_assert(offsetof(TypeInfo, gcBitmap) == 12);
static_assert(offsetof(TypeInfo, reserved0) == 16);
static_assert(offsetof(TypeInfo, alignment) == 20);
static_assert(offsetof(TypeInfo, fieldOffsets) == 24);
static_assert(offsetof(TypeInfo, typeTemplate) == 28);
static_assert(offsetof(TypeInfo, typeArguments) == 32);
static_assert(offsetof(TypeInfo, fieldTypes) == 36);
static_assert(offsetof(TypeInfo, super) == 40);
static_assert(offsetof(TypeInfo, extensions) == 44);
static_assert(offsetof(TypeInfo, word80) == 48);
static_assert(offsetof(TypeInfo, reflection) == 52);

static_assert(sizeof(TypeTemplate) == 36);
static_assert(offsetof(TypeTemplate, kind) == 4);
static_assert(offsetof(TypeTemplate, typeParameterCount) == 8);
static_assert(offsetof(TypeTemplate, fieldTypeFunctions) == 12);
static_assert(offsetof(TypeTemplate, callback) == 16);
static_assert(offsetof(TypeTemplate, reserved0) == 20);
static_assert(offsetof(TypeTemplate, reflection) == 24);
static_assert(offsetof(TypeTemplate, extensions) == 28);
static_assert(offsetof(TypeTemplate, marker) == 32);
#else
static_assert(sizeof(TypeInfo) == 96);
static_assert(offsetof(TypeInfo, kind) == 8);
static_assert(offsetof(TypeInfo, flags) == 9);
static_assert(offsetof(TypeInfo, fieldCount) == 10);
static_assert(offsetof(TypeInfo, size) == 12);
static_assert(offsetof(TypeInfo, gcBitmap) == 16);
static_assert(offsetof(TypeInfo, reserved0) == 24);
static_assert(offsetof(TypeInfo, alignment) == 28);
static_assert(offsetof(TypeInfo, fieldOffsets) == 32);
static_assert(offsetof(TypeInfo, typeTemplate) == 40);
static_assert(offsetof(TypeInfo, typeArguments) == 48);
static_assert(offsetof(TypeInfo, fieldTypes) == 56);
static_assert(offsetof(TypeInfo, super) == 64);
static_assert(offsetof(TypeInfo, extensions) == 72);
static_assert(offsetof(TypeInfo, word80) == 80);
static_assert(offsetof(TypeInfo, word84) == 84);
static_assert(offsetof(TypeInfo, reflection) == 88);

static_assert(sizeof(TypeTemplate) == 64);
static_assert(offsetof(TypeTemplate, kind) == 8);
static_assert(offsetof(TypeTemplate, flags) == 9);
static_assert(offsetof(TypeTemplate, fieldCount) == 10);
static_assert(offsetof(TypeTemplate, typeParameterCount) == 12);
static_assert(offsetof(TypeTemplate, fieldTypeFunctions) == 16);
static_assert(offsetof(TypeTemplate, callback) == 24);
static_assert(offsetof(TypeTemplate, reserved0) == 32);
static_assert(offsetof(TypeTemplate, reflection) == 40);
static_assert(offsetof(TypeTemplate, extensions) == 48);
static_assert(offsetof(TypeTemplate, marker) == 56);
static_assert(offsetof(TypeTemplate, reserved1) == 60);
#endif

} // namespace VorneRuntime
