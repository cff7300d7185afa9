// Generic classes: a C++ class template whose instances get their type info at first use, built
// from the C++ instantiation (size, super class, method tables, throw thunk) and registered with
// the runtime under the class's template and type arguments, so that the instance is the same
// pointer that QV_VCC_GetOrCreateTypeInfo gives for those arguments.
//
//   header:  QV_TEMPLATE_FORWARD(Cage, "pkg:Cage", 1);
//            template <typename T> struct Cage : Animal {
//                T occupant;
//                QV_GENERIC_CLASS(Cage, Animal, T);
//                // optional: method tables of the instance, the entries' extended type is self
//                static const MTableEntry* const* qvExtensions(TypeInfo* self);
//            };
//   source:  QV_DEFINE_TEMPLATE(Cage);
#pragma once

#include <string>

#include "std/core/builtin_type_infos.h"

namespace Quorvel::Core {

#define QV_TEMPLATE_FORWARD(Cls_, name, parameterCount)                                                 \
    extern QV_DLL_EXPORT QV_TYPE_TEMPLATE_SECTION ::Quorvel::Core::TypeTemplate Cls_##_qvTemplate       \
        QV_SYMBOL_NAME(name ".tt");                                                                     \
    inline constexpr char Cls_##_qvTemplateName[] = name;                                               \
    inline constexpr uint32_t Cls_##_qvParameterCount = parameterCount

#define QV_DEFINE_TEMPLATE(Cls_)                                                                        \
    QV_DLL_EXPORT QV_TYPE_TEMPLATE_SECTION ::Quorvel::Core::TypeTemplate Cls_##_qvTemplate = {          \
        .name = Cls_##_qvTemplateName, .kind = ::Quorvel::Core::TypeKind::Class,                        \
        .typeParameterCount = Cls_##_qvParameterCount}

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
// arguments Args: built once per C++ instantiation, then the registered one.
template <typename C, typename Super, typename... Args>
TypeInfo* GenericClassTypeInfo(TypeTemplate* typeTemplate)
{
    static TypeInfo* const canonical = [typeTemplate] {
        static TypeInfo* const arguments[] = {TypeInfoOf<Args>()...};
        static ClassReflection reflection = {&ThrowAs<C>};
        static TypeInfo record{};
        record.kind = TypeKind::Class;
        record.size = sizeof(C);
        record.alignment = Detail::AlignmentWord(alignof(C));
        record.typeTemplate = typeTemplate;
        record.typeArguments = arguments;
        record.super = TypeInfoOfClass<Super>();
        record.reflection = &reflection;
        if constexpr (requires { C::qvExtensions(&record); }) {
            record.extensions = const_cast<void*>(static_cast<const void*>(C::qvExtensions(&record)));
        }
        return QvStandIn_InternTypeInfo(&record);
    }();
    return canonical;
}

// Inside the class template's body: its instances' type info, found by qvTypeInfoOf (ADL).
#define QV_GENERIC_CLASS(Cls_, Super, ...)                                                              \
    friend ::Quorvel::Core::TypeInfo* qvTypeInfoOf(const Cls_*)                                         \
    {                                                                                                   \
        return ::Quorvel::Core::GenericClassTypeInfo<Cls_, Super, __VA_ARGS__>(&Cls_##_qvTemplate);      \
    }

} // namespace Quorvel::Core
