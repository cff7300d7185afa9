// The builtin type infos and templates package code refers to by symbol ("Int64.ti" ...,
// "Tuple.tt" ... "Closure.tt"), and the TypeInfoOf trait that gives the type info of a generic
// argument: the builtin record, the class record, or the instance of a template (cached: the same
// pointer for the same arguments).
#pragma once

#include <type_traits>

#include "std/core/object.h"

namespace Quorvel::Core {

#define QV_BUILTIN_TYPE_INFO(Type) \
    extern QV_DLL_EXPORT QV_TYPE_INFO_SECTION TypeInfo Type##_qvBuiltin QV_SYMBOL_NAME(#Type ".ti");
QV_BUILTIN_TYPE_INFO(Nothing)
QV_BUILTIN_TYPE_INFO(Unit)
QV_BUILTIN_TYPE_INFO(Bool)
QV_BUILTIN_TYPE_INFO(Rune)
QV_BUILTIN_TYPE_INFO(UInt8)
QV_BUILTIN_TYPE_INFO(UInt16)
QV_BUILTIN_TYPE_INFO(UInt32)
QV_BUILTIN_TYPE_INFO(UInt64)
QV_BUILTIN_TYPE_INFO(UIntNative)
QV_BUILTIN_TYPE_INFO(Int8)
QV_BUILTIN_TYPE_INFO(Int16)
QV_BUILTIN_TYPE_INFO(Int32)
QV_BUILTIN_TYPE_INFO(Int64)
QV_BUILTIN_TYPE_INFO(IntNative)
QV_BUILTIN_TYPE_INFO(Float16)
QV_BUILTIN_TYPE_INFO(Float32)
QV_BUILTIN_TYPE_INFO(Float64)
QV_BUILTIN_TYPE_INFO(CString)
#undef QV_BUILTIN_TYPE_INFO

#define QV_BUILTIN_TYPE_TEMPLATE(Type) \
    extern QV_DLL_EXPORT QV_TYPE_TEMPLATE_SECTION TypeTemplate Type##_qvTemplate QV_SYMBOL_NAME(#Type ".tt");
QV_BUILTIN_TYPE_TEMPLATE(Tuple)
QV_BUILTIN_TYPE_TEMPLATE(Box)
QV_BUILTIN_TYPE_TEMPLATE(VArray)
QV_BUILTIN_TYPE_TEMPLATE(RawArray)
QV_BUILTIN_TYPE_TEMPLATE(CPointer)
QV_BUILTIN_TYPE_TEMPLATE(CFunc)
QV_BUILTIN_TYPE_TEMPLATE(Closure)
#undef QV_BUILTIN_TYPE_TEMPLATE

// Instances std.core's image carries statically (the literal blobs of every package point to the
// first); std.core's literal initialiser registers them as the instances of RawArray.tt.
extern QV_DLL_EXPORT QV_TYPE_INFO_SECTION TypeInfo RawArrayOfUInt8_qvInstance;
extern QV_DLL_EXPORT QV_TYPE_INFO_SECTION TypeInfo RawArrayOfUInt64_qvInstance;
void RegisterStaticInstances();

template <typename T>
struct TypeInfoTrait;

template <typename T>
inline TypeInfo* TypeInfoOf()
{
    return TypeInfoTrait<T>::Get();
}

#define QV_BUILTIN_TRAIT(Type)                               \
    template <>                                              \
    struct TypeInfoTrait<Type> {                             \
        static TypeInfo* Get() { return &Type##_qvBuiltin; } \
    };
QV_BUILTIN_TRAIT(Unit)
QV_BUILTIN_TRAIT(Bool)
QV_BUILTIN_TRAIT(Rune)
QV_BUILTIN_TRAIT(UInt8)
QV_BUILTIN_TRAIT(UInt16)
QV_BUILTIN_TRAIT(UInt32)
QV_BUILTIN_TRAIT(UInt64)
QV_BUILTIN_TRAIT(UIntNative)
QV_BUILTIN_TRAIT(Int8)
QV_BUILTIN_TRAIT(Int16)
QV_BUILTIN_TRAIT(Int32)
QV_BUILTIN_TRAIT(Int64)
QV_BUILTIN_TRAIT(IntNative)
QV_BUILTIN_TRAIT(Float16)
QV_BUILTIN_TRAIT(Float32)
QV_BUILTIN_TRAIT(Float64)
#undef QV_BUILTIN_TRAIT

// A class reference: the class's own record.
template <typename C>
requires std::is_base_of_v<Object, C>
struct TypeInfoTrait<C*> {
    static TypeInfo* Get() { return qvTypeInfoOf(static_cast<const C*>(nullptr)); }
};

// A struct value: its own record (QV_STRUCT_FORWARD).
template <typename T>
requires requires(const T* value)
{
    qvStructTypeInfoOf(value);
}
struct TypeInfoTrait<T> {
    static TypeInfo* Get() { return qvStructTypeInfoOf(static_cast<const T*>(nullptr)); }
};

// RawArray<T>: the instance of RawArray.tt for T, looked up once.
template <typename T>
struct TypeInfoTrait<RawArray<T>*> {
    static TypeInfo* Get()
    {
        static TypeInfo* const instance = [] {
            TypeInfo* arguments[] = {TypeInfoOf<T>()};
            return QV_VCC_GetOrCreateTypeInfo(&RawArray_qvTemplate, 1, arguments);
        }();
        return instance;
    }
};

} // namespace Quorvel::Core
