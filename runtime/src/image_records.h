// Smaller records of the package image: the mtable entry (one implementation of an interface
// or extension for a type), the string literal record and the type-extension record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/image_word.h"
#include "runtime/src/type_info.h"

namespace VorneRuntime {

struct MTableEntry {
    uint32_t isGeneric{}; // 1 when the extended type is a template
    uint8_t flags0{};
    uint8_t flags1{};
    uint16_t functionCount{};
    void* extendedType{};     // TypeInfo, or TypeTemplate when generic
    void* interfaceType{};    // TypeInfo, or for a generic entry a function producing it
    void* whereCheck{};       // generic entries: the where-clause check, or null
    void* const* functions{}; // interface adapters in slot order (0 in a generic entry's file)
    uint32_t reserved0{};
    uint32_t reserved1{};
};

// A String literal: its text is the run [offset, offset + length) of the image's shared
// RawArray<UInt8> blob. The layout of a String value.
struct StringLiteralRecord {
    void* blob{};
    uint32_t offset{};
    uint32_t length{};
};

// .qvmetadata.type.ext: a type info with an extension part, then words whose meaning the
// compiler and the runtime agree on.
struct TypeExtRecord {
    TypeInfo* typeInfo{};
    uint32_t words[kImage32Bit ? 3 : 6]{};
};

#if QV_IMAGE_32BIT
static_assert(sizeof(MTableEntry) == 32);
static_assert(offsetof(MTableEntry, extendedType) == 8);
static_assert(offsetof(MTableEntry, functions) == 20);
static_assert(offsetof(MTableEntry, reserved0) == 24);
static_assert(sizeof(StringLiteralRecord) == 12);
static_assert(sizeof(TypeExtRecord) == 16);
#else
static_assert(sizeof(MTableEntry) == 48);
static_assert(offsetof(MTableEntry, functionCount) == 6);
static_assert(offsetof(MTableEntry, extendedType) == 8);
static_assert(offsetof(MTableEntry, interfaceType) == 16);
static_assert(offsetof(MTableEntry, whereCheck) == 24);
static_assert(offsetof(MTableEntry, functions) == 32);
static_assert(offsetof(MTableEntry, reserved0) == 40);
static_assert(sizeof(StringLiteralRecord) == 16);
static_assert(offsetof(StringLiteralRecord, offset) == 8);
static_assert(offsetof(StringLiteralRecord, length) == 12);
static_assert(sizeof(TypeExtRecord) == 32);
#endif

} // namespace VorneRuntime
