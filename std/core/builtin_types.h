// The builtin value types of package code as C++ types. Where the language tells two types apart
// (IntNative from Int64, Rune from UInt32), so do these: IntNative, UIntNative and Rune are
// distinct enumeration types over their representation, so their names reach the messages of
// the checked operations.
#pragma once

#include <cstdint>

#include "std/core/float16.h"

namespace Quorvel::Core {

using Int8 = int8_t;
using Int16 = int16_t;
using Int32 = int32_t;
using Int64 = int64_t;
using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;
using UInt64 = uint64_t;
using Bool = bool;
using Float32 = float;
using Float64 = double;

// Pointer-wide integers; values are made with IntNative{n} and read with static_cast.
enum class IntNative : intptr_t {};
enum class UIntNative : uintptr_t {};

// A Unicode scalar value.
enum class Rune : uint32_t {};

// The type with the one value ().
struct Unit {
    friend constexpr bool operator==(Unit, Unit) { return true; }
};

static_assert(sizeof(IntNative) == sizeof(void*) && sizeof(UIntNative) == sizeof(void*));
static_assert(sizeof(Rune) == 4 && sizeof(Float16) == 2);

} // namespace Quorvel::Core
