// Generic classes: a C++ class template whose instances' type info is the runtime's one per
// argument list (QV_VCC_GetOrCreateTypeInfo). At first C++ use the instantiation describes it
// (payload size, super class, method tables, throw thunk); the description completes the record
// in place when the runtime made it bare, so it does not matter which side asked first.
//
//   header:  QV_TEMPLATE_FORWARD(Cage, "pkg:Cage", 1);
//            template <typename T> struct Cage : Animal {
//                T occupant;
//                QV_GENERIC_CLASS(Cage, Animal, T);
//                QV_REFERENCES(Cage, Animal, occupant) // a slot only when T is a reference
//                // optional: method tables of the instance, the entries' extended type is self
//                static const MTableEntry* const* qvExtensions(TypeInfo* self);
//            };
//   source:  QV_DEFINE_TEMPLATE(Cage);
// A value template (struct or enum) has QV_GENERIC_VALUE(Pair, Struct, A, B) in its body and
// QV_DEFINE_TEMPLATE_OF_KIND(Pair, Struct) in a source file; its instances record the value size.
#pragma once

#include <string>

#include "std/core/builtin_type_infos.h"

namespace Quorvel::Core {

#define QV_TEMPLATE_FORWARD(Cls_, name, parameterCount)                                                           \
    extern QV_DLL_EXPORT QV_TYPE_TEMPLATE_SECTION ::Quorvel::Core::TypeTemplate Cls_##_qvTemplate QV_SYMBOL_NAME( \
        name ".tt");                                                                                              \
    inline constexpr char Cls_##_qvTemplateName[] = name;                                                         \
    inline constexpr uint32_t Cls_##_qvParameterCount = parameterCount

#define QV_DEFINE_TEMPLATE_OF_KIND(Cls_, kindValue)                                            \
    QV_DLL_EXPORT QV_TYPE_TEMPLATE_SECTION ::Quorvel::Core::TypeTemplate Cls_##_qvTemplate = { \
        .name = Cls_##_qvTemplateName,                                                         \
        .kind = ::Quorvel::Core::TypeKind::kindValue,                                          \
        .typeParameterCount = Cls_##_qvParameterCount}
#define QV_DEFINE_TEMPLATE(Cls_) QV_DEFINE_TEMPLATE_OF_KIND(Cls_, Class)

// One method-table entry of a generic instance, made at run time.
template <typename Methods>
MTableEntry MakeMTableEntry(TypeInfo* self, TypeInfo* interfaceType, const Methods* table)
{
    return MTableEntry{.functionCount = static_cast<uint16_t>(sizeof(Methods) / sizeof(void*)),
                       .extendedType = self,
                       .interfaceType = interfaceType,
                       .functions = reinterpret_cast<void* const*>(const_cast<Methods*>(table))};
}

template <typename C>
[[noreturn]] void ThrowAs(void* object)
{
    throw static_cast<C*>(static_cast<Object*>(object));
}

// The instance type info of generic class C (an instantiation) with super class Super and type
// arguments Args: described once per C++ instantiation, then the registered one.
template <typename C, typename Super, typename... Args>
TypeInfo* GenericClassTypeInfo(TypeTemplate* typeTemplate)
{
    static_assert(C::qvReferenceSlots().Includes(Super::qvReferenceSlots()),
                  "the class's references leave out its super class's: QV_REFERENCES names another super");
    static TypeInfo* const canonical = [typeTemplate] {
        static TypeInfo* const arguments[] = {TypeInfoOf<Args>()...};
        // The method tables name the one instance as their extended type.
        TypeInfo* instance = QV_VCC_GetOrCreateTypeInfo(typeTemplate, static_cast<int32_t>(sizeof...(Args)), arguments);
        static ClassReflection reflection = {&ThrowAs<C>};
        static TypeInfo description{};
        description.kind = TypeKind::Class;
        description.size = PayloadSize<C>();
        description.gcBitmap = GCBitmapWordOf<C>();
        description.alignment = Detail::AlignmentWord(alignof(C));
        description.typeTemplate = typeTemplate;
        description.typeArguments = arguments;
        description.super = TypeInfoOfClass<Super>();
        description.reflection = &reflection;
        if constexpr (requires { C::qvExtensions(instance); }) {
            description.extensions = const_cast<void*>(static_cast<const void*>(C::qvExtensions(instance)));
        }
        return QvStandIn_InternTypeInfo(&description);
    }();
    return canonical;
}

// The instance type info of value template V (a struct or an enum, kind Kind) with type arguments
// Args: its value size, the bitmap of its QV_VALUE_REFERENCES and its alignment.
template <typename V, TypeKind Kind, typename... Args>
TypeInfo* GenericValueTypeInfo(TypeTemplate* typeTemplate)
{
    static TypeInfo* const canonical = [typeTemplate] {
        static TypeInfo* const arguments[] = {TypeInfoOf<Args>()...};
        static TypeInfo description{};
        description.kind = Kind;
        description.size = static_cast<uint32_t>(sizeof(V));
        description.gcBitmap = GCBitmapWordOf<V>();
        description.alignment = Detail::AlignmentWord(alignof(V));
        description.typeTemplate = typeTemplate;
        description.typeArguments = arguments;
        return QvStandIn_InternTypeInfo(&description);
    }();
    return canonical;
}

// Inside the class template's body: its instances' type info, found by qvTypeInfoOf (ADL).
#define QV_GENERIC_CLASS(Cls_, Super, ...)                                                          \
    friend ::Quorvel::Core::TypeInfo* qvTypeInfoOf(const Cls_*)                                     \
    {                                                                                               \
        return ::Quorvel::Core::GenericClassTypeInfo<Cls_, Super, __VA_ARGS__>(&Cls_##_qvTemplate); \
    }

// Inside a value template's body (kind Struct or Enum): its instances' type info, found by
// qvStructTypeInfoOf (ADL).
#define QV_GENERIC_VALUE(Cls_, kindValue, ...)                                                                 \
    friend ::Quorvel::Core::TypeInfo* qvStructTypeInfoOf(const Cls_*)                                          \
    {                                                                                                          \
        return ::Quorvel::Core::GenericValueTypeInfo<Cls_, ::Quorvel::Core::TypeKind::kindValue, __VA_ARGS__>( \
            &Cls_##_qvTemplate);                                                                               \
    }

} // namespace Quorvel::Core
