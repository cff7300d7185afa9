// The comparison interfaces of classes: the generic interfaces Equal<T>, NotEqual<T>, Less<T>,
// LessOrEqual<T>, Greater<T>, GreaterOrEqual<T>, Equatable<T> and Comparable<T> (templates
// "std.core:Equal.tt" ...), one slot each (Equatable none: its operators are its parents'). A
// class that is Comparable<C> lists, after its Comparable table, those of Equatable (empty),
// Equal, NotEqual, Greater, GreaterOrEqual, Less and LessOrEqual, each for the instance of C.
// Value types use the traits of comparable.h instead.
#pragma once

#include "std/core/generic_class.h"
#include "std/core/value_interfaces.h"

namespace Quorvel::Core {

QV_TEMPLATE_FORWARD(EqualInterface, "std.core:Equal", 1);
QV_TEMPLATE_FORWARD(NotEqualInterface, "std.core:NotEqual", 1);
QV_TEMPLATE_FORWARD(LessInterface, "std.core:Less", 1);
QV_TEMPLATE_FORWARD(LessOrEqualInterface, "std.core:LessOrEqual", 1);
QV_TEMPLATE_FORWARD(GreaterInterface, "std.core:Greater", 1);
QV_TEMPLATE_FORWARD(GreaterOrEqualInterface, "std.core:GreaterOrEqual", 1);
QV_TEMPLATE_FORWARD(EquatableInterface, "std.core:Equatable", 1);
QV_TEMPLATE_FORWARD(ComparableInterface, "std.core:Comparable", 1);

// The instance of a generic interface template for argument A (looked up once).
template <TypeTemplate* Template, typename A>
TypeInfo* InterfaceInstance()
{
    static TypeInfo* const instance = [] {
        TypeInfo* arguments[] = {TypeInfoOf<A>()};
        return QV_VCC_GetOrCreateTypeInfo(Template, 1, arguments);
    }();
    return instance;
}

// The slot structs, for a class C (the argument is a C reference).
template <typename C>
struct OperatorMethods {
    Bool (*op)(Object* self, C that);
};
template <typename C>
struct CompareMethods {
    Ordering (*compare)(Object* self, C that);
};
struct NoMethods {};

} // namespace Quorvel::Core
