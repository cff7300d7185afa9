// Conversion to text. ToString is the interface of classes (std.core:ToString.ti, one slot);
// value types convert through the trait beside it, ToStringTrait<T>::toString(value), which a
// type supplies by specialising it (conditionally, with requires, for generic types). The
// builtin types' texts are the toString functions below; the builder appends the same texts.
#pragma once

#include <concepts>
#include <type_traits>

#include "std/core/option.h"
#include "std/core/string_value.h"

namespace Quorvel::Core {

QV_INTERFACE_FORWARD(ToString, "std.core:ToString");
struct ToString {
    struct Methods {
        String (*toString)(Object* self);
    };
    static String toString(Object* self) { return QV_CALL(ToString, toString, self); }
};

template <typename T>
struct ToStringTrait; // static String toString(const T& value)

template <typename T>
concept ToStringable = requires(const T& value)
{
    {
        ToStringTrait<T>::toString(value)
        } -> std::same_as<String>;
};

// The builtin types' texts: decimal integers, the native float text ("" when it gives none),
// "true"/"false", "()", the rune's UTF-8 encoding.
QV_CORE_API String toString(Int64 value);
QV_CORE_API String toString(UInt64 value);
QV_CORE_API String toString(Float64 value);
QV_CORE_API String toString(Bool value);
QV_CORE_API String toString(Unit value);
QV_CORE_API String toString(Rune value);
// "Ordering.LT", "Ordering.GT", "Ordering.EQ".
QV_CORE_API String toString(Ordering value);
inline String toString(Int8 value)
{
    return toString(Int64{value});
}
inline String toString(Int16 value)
{
    return toString(Int64{value});
}
inline String toString(Int32 value)
{
    return toString(Int64{value});
}
inline String toString(IntNative value)
{
    return toString(Int64{static_cast<intptr_t>(value)});
}
inline String toString(UInt8 value)
{
    return toString(UInt64{value});
}
inline String toString(UInt16 value)
{
    return toString(UInt64{value});
}
inline String toString(UInt32 value)
{
    return toString(UInt64{value});
}
inline String toString(UIntNative value)
{
    return toString(UInt64{static_cast<uintptr_t>(value)});
}
inline String toString(Float16 value)
{
    return toString(Float64{value.ToFloat32()});
}
inline String toString(Float32 value)
{
    return toString(Float64{value});
}

// The text of any ToString value.
template <ToStringable T>
String toString(const T& value)
{
    return ToStringTrait<T>::toString(value);
}

template <typename T>
concept BuiltinToString = std::is_same_v<T, Int8> || std::is_same_v<T, Int16> || std::is_same_v<T, Int32> ||
    std::is_same_v<T, Int64> || std::is_same_v<T, IntNative> || std::is_same_v<T, UInt8> || std::is_same_v<T, UInt16> ||
    std::is_same_v<T, UInt32> || std::is_same_v<T, UInt64> || std::is_same_v<T, UIntNative> ||
    std::is_same_v<T, Float16> || std::is_same_v<T, Float32> || std::is_same_v<T, Float64> || std::is_same_v<T, Bool> ||
    std::is_same_v<T, Unit> || std::is_same_v<T, Rune> || std::is_same_v<T, Ordering>;

template <BuiltinToString T>
struct ToStringTrait<T> {
    static String toString(const T& value) { return Quorvel::Core::toString(value); }
};

template <>
struct ToStringTrait<String> {
    static String toString(const String& value) { return value; }
};

// A class or interface reference: the call through the object's ToString table.
template <ObjectReference T>
struct ToStringTrait<T> {
    static String toString(const T& value) { return ToString::toString(value); }
};

// "Some(" + the value's text + ")", in a builder of capacity 38.
QV_CORE_API String optionSomeText(String valueText);

// Some(v): "Some(<v>)"; None: "None".
template <ToStringable T>
struct ToStringTrait<Option<T>> {
    static String toString(const Option<T>& value)
    {
        return value.isSome() ? optionSomeText(ToStringTrait<T>::toString(value.value)) : QV_STR("None");
    }
};

} // namespace Quorvel::Core
