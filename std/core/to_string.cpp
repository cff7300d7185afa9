// The ToString interface record and the builtin types' texts.
#include "std/core/to_string.h"

#include "std/core/natives.h"
#include "std/core/c_string_resource.h"
#include "std/core/string_builder.h"

namespace Quorvel::Core {

// Turns builtin values into Strings. Integer texts are measured first, so the digits go into an
// array of the exact size that the String then shares instead of copying. Truth values, unit and
// orderings return static literals and allocate nothing.
QV_DEFINE_INTERFACE(ToString);

String toString(Int64 value)
{
    if (value >= 0) {
        return toString(static_cast<UInt64>(value));
    }
    const UInt64 magnitude = 0 - static_cast<UInt64>(value); // Int64.Min gives 9223372036854775808
    // The extra byte is for the sign: -42 has magnitude 42 and needs 3 bytes.
    const Int64 size = calcNumLen(magnitude) + 1;
    const Array<UInt8> text = Array<UInt8>::make(size, UInt8{0});
    text.set(0, UInt8{'-'});
    numberToString(magnitude, size, text);
    return String::make(text);
}

String toString(UInt64 value)
{
    const Int64 size = calcNumLen(value);
    const Array<UInt8> text = Array<UInt8>::make(size, UInt8{0});
    numberToString(value, size, text);
    return String::make(text);
}

String toString(Float64 value)
{
    auto* text = reinterpret_cast<UInt8*>(QV_CORE_Float64ToCPointer(value));
    if (text == nullptr) {
        return String::make();
    }
    // The buffer is released after the return expression has read it.
    FreeAtScopeEnd<UInt8> release(text);
    return createStrFromCPointer(text);
}

String toString(Bool value)
{
    return value ? QV_STR("true") : QV_STR("false");
}

String toString(Unit)
{
    return QV_STR("()");
}

String toString(Rune value)
{
    return String::make(Array<Rune>::make(1, value));
}

String toString(Ordering value)
{
    switch (value) {
        case Ordering::LT: return QV_STR("Ordering.LT");
        case Ordering::GT: return QV_STR("Ordering.GT");
        // EQ shares the final return, which also covers a value outside the enumerators.
        case Ordering::EQ: break;
    }
    return QV_STR("Ordering.EQ");
}

} // namespace Quorvel::Core
