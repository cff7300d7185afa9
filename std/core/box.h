// Box<T>: a reference cell holding one value of any type (the builtin template "Box.tt"). A box
// hashes, compares and prints as its content where T has the operation: its method tables
// (hashCode; compare and the six operators; toString) exist only for the conformances T meets.
// compare uses T's < then >, so values neither less nor greater (a NaN) compare EQ; each
// operator is one call of T's own operator with this box's value as the receiver.
#pragma once

#include "std/core/comparable.h"
#include "std/core/hashable.h"
#include "std/core/protocol_interfaces.h"
#include "std/core/to_string.h"

namespace Quorvel::Core {

template <typename T>
struct Box : Object {
    T value;

    QV_GENERIC_CLASS(Box, Object, T)
    QV_REFERENCES(Box, Object, value)

    void init(T v) { value = v; }

    static Int64 hashCodeImpl(Object* self) requires HashableValue<T> { return HashableTrait<T>::hashCode(of(self)); }
    static Ordering compareImpl(Object* self, Box* that) requires Comparable<T>
    {
        if (ComparableTrait<T>::less(of(self), that->value)) {
            return Ordering::LT;
        }
        return ComparableTrait<T>::greater(of(self), that->value) ? Ordering::GT : Ordering::EQ;
    }
    template <Bool (*Op)(const T&, const T&)>
    static Bool operatorImpl(Object* self, Box* that)
    {
        return Op(of(self), that->value);
    }
    static String toStringImpl(Object* self) requires ToStringable<T> { return ToStringTrait<T>::toString(of(self)); }

    static const MTableEntry* const* qvExtensions(TypeInfo* self);

private:
    static const T& of(Object* self) { return static_cast<Box*>(self)->value; }
};

// Whether content of type T implements interface I: a class reference's traits reach every class,
// so its class record says; a value type's trait is its conformance.
template <typename T, typename I>
bool ContentImplements()
{
    if constexpr (ObjectReference<T>) {
        return QV_VCC_IsSubType(TypeInfoOf<T>(), TypeInfoOfClass<I>());
    } else {
        return true;
    }
}

// The instance's tables in the order hashCode, compare, (Equatable), ==, !=, >, >=, <, <=,
// toString, each present when T has it. Built once per instance, while its record is described.
template <typename T>
const MTableEntry* const* Box<T>::qvExtensions(TypeInfo* self)
{
    static MTableEntry entries[10];
    static const MTableEntry* list[11];
    size_t n = 0;
    auto add = [&](TypeInfo* interfaceType, const auto* table) {
        entries[n++] = MakeMTableEntry(self, interfaceType, table);
    };
    auto instanceOf = [self](TypeTemplate* typeTemplate) {
        TypeInfo* arguments[] = {self}; // Box<T> itself: its own record is being described
        return QV_VCC_GetOrCreateTypeInfo(typeTemplate, 1, arguments);
    };
    if constexpr (HashableValue<T>) {
        if (ContentImplements<T, Hashable>()) {
            static constexpr Hashable::Methods hashable = {&hashCodeImpl};
            add(TypeInfoOfClass<Hashable>(), &hashable);
        }
    }
    if constexpr (Comparable<T>) {
        using C = ComparableTrait<T>;
        static constexpr CompareMethods<Box*> compare = {&compareImpl};
        static constexpr NoMethods equatable = {};
        static constexpr OperatorMethods<Box*> ops[] = {
            {&operatorImpl<&C::equals>},         {&operatorImpl<&C::notEquals>}, {&operatorImpl<&C::greater>},
            {&operatorImpl<&C::greaterOrEqual>}, {&operatorImpl<&C::less>},      {&operatorImpl<&C::lessOrEqual>}};
        add(instanceOf(&ComparableInterface_qvTemplate), &compare);
        add(instanceOf(&EquatableInterface_qvTemplate), &equatable);
        TypeTemplate* const operators[] = {&EqualInterface_qvTemplate,   &NotEqualInterface_qvTemplate,
                                           &GreaterInterface_qvTemplate, &GreaterOrEqualInterface_qvTemplate,
                                           &LessInterface_qvTemplate,    &LessOrEqualInterface_qvTemplate};
        for (size_t i = 0; i < 6; ++i) {
            add(instanceOf(operators[i]), &ops[i]);
        }
    }
    if constexpr (ToStringable<T>) {
        if (ContentImplements<T, ToString>()) {
            static constexpr ToString::Methods text = {&toStringImpl};
            add(TypeInfoOfClass<ToString>(), &text);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        list[i] = &entries[i];
    }
    list[n] = nullptr;
    return list;
}

// Boxes in generic code: the box's own members, called directly.
template <Comparable T>
struct ComparableTrait<Box<T>*> {
    using B = Box<T>*;
    static Ordering compare(const B& self, const B& other) { return Box<T>::compareImpl(self, other); }
    static Bool equals(const B& self, const B& other) { return ComparableTrait<T>::equals(self->value, other->value); }
    static Bool notEquals(const B& self, const B& other)
    {
        return ComparableTrait<T>::notEquals(self->value, other->value);
    }
    static Bool greater(const B& self, const B& other)
    {
        return ComparableTrait<T>::greater(self->value, other->value);
    }
    static Bool greaterOrEqual(const B& self, const B& other)
    {
        return ComparableTrait<T>::greaterOrEqual(self->value, other->value);
    }
    static Bool less(const B& self, const B& other) { return ComparableTrait<T>::less(self->value, other->value); }
    static Bool lessOrEqual(const B& self, const B& other)
    {
        return ComparableTrait<T>::lessOrEqual(self->value, other->value);
    }
};

} // namespace Quorvel::Core
