// The FLAG_* bits of a type info's flags byte and the MODIFIER_* bits of the reflection records'
// modifier words: one table, from which std.core's code takes the constants and the library
// exports each as a 32-bit value of the same name (builtin_type_infos.cpp).
#pragma once

#include <cstdint>

#define QV_TYPE_BITS(X)                      \
    X(FLAG_HAS_REF_FIELD, 0x1)               \
    X(FLAG_HAS_FINALIZER, 0x2)               \
    X(FLAG_FUTURE_CLASS, 0x4)                \
    X(FLAG_MUTEX_CLASS, 0x8)                 \
    X(FLAG_MONITOR_CLASS, 0x10)              \
    X(FLAG_WAIT_QUEUE_CLASS, 0x20)           \
    X(FLAG_REFLECTION, 0x40)                 \
    X(FLAG_HAS_EXT_PART, 0x80)               \
    X(MODIFIER_DEFAULT, 0x1)                 \
    X(MODIFIER_PRIVATE, 0x2)                 \
    X(MODIFIER_PROTECTED, 0x4)               \
    X(MODIFIER_PUBLIC, 0x8)                  \
    X(MODIFIER_IMMUTABLE, 0x10)              \
    X(MODIFIER_BOXCLASS, 0x20)               \
    X(MODIFIER_OPEN, 0x40)                   \
    X(MODIFIER_OVERRIDE, 0x80)               \
    X(MODIFIER_REDEF, 0x100)                 \
    X(MODIFIER_ABSTRACT, 0x200)              \
    X(MODIFIER_SEALED, 0x400)                \
    X(MODIFIER_MUT, 0x800)                   \
    X(MODIFIER_STATIC, 0x1000)               \
    X(MODIFIER_ENUM_KIND0, 0x2000)           \
    X(MODIFIER_ENUM_KIND1, 0x4000)           \
    X(MODIFIER_ENUM_KIND2, 0x8000)           \
    X(MODIFIER_ENUM_KIND3, 0x10000)          \
    X(MODIFIER_HAS_SRET0, 0x20000)           \
    X(MODIFIER_HAS_SRET1, 0x40000)           \
    X(MODIFIER_HAS_SRET2, 0x80000)           \
    X(MODIFIER_HAS_SRET3, 0x100000)          \
    X(MODIFIER_ENUM_CTOR, 0x200000)          \
    X(MODIFIER_REFLECT_VER_BIT1, 0x10000000) \
    X(MODIFIER_REFLECT_VER_BIT2, 0x20000000) \
    X(MODIFIER_REFLECT_VER_BIT3, 0x40000000)

namespace Quorvel::Core::TypeBits {
#define QV_TYPE_BIT_CONSTANT(name, value) inline constexpr uint32_t name = value;
QV_TYPE_BITS(QV_TYPE_BIT_CONSTANT)
#undef QV_TYPE_BIT_CONSTANT
} // namespace Quorvel::Core::TypeBits
