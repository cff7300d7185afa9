// The builtin records: the type infos of the builtin value types (kind, size and alignment; every
// other word 0), the templates of the builtin generic types with their field-type functions and
// Box's reflection record, and the exported FLAG_* and MODIFIER_* values.
#include "std/core/builtin_type_infos.h"

#include "std/core/type_bits.h"

#define QV_TYPE_FIELDS_SECTION __attribute__((section(".qvmetadata.type.fields")))
#define QV_REFLECT_SECTION __attribute__((section(".qvmetadata.reflect.gv"), aligned(8)))

using Quorvel::Core::TypeInfo;

extern "C" {
#define QV_EXPORTED_TYPE_BIT(name, value) extern QV_DLL_EXPORT const uint32_t name;
QV_TYPE_BITS(QV_EXPORTED_TYPE_BIT)
#undef QV_EXPORTED_TYPE_BIT

// Field-type functions (the first parameter, the number of type arguments, is not used).
TypeInfo* BoxTTField0Fn(uint32_t, TypeInfo* const* typeArguments);
TypeInfo* ClosureTTField0Fn(uint32_t, TypeInfo* const* typeArguments);
TypeInfo* ClosureTTField1Fn(uint32_t, TypeInfo* const* typeArguments);
extern VorneRuntime::FieldTypeFunction g_boxTTFieldFns[1];
extern VorneRuntime::FieldTypeFunction g_closureTTFieldFns[2];
// Box's reflection record: the third 32-bit word holds its modifiers.
extern uint32_t Box_tt_reflect[8];
}

#define QV_EXPORTED_TYPE_BIT(name, value) const uint32_t name = value;
QV_TYPE_BITS(QV_EXPORTED_TYPE_BIT)
#undef QV_EXPORTED_TYPE_BIT

// A Box<T> holds one field of type T.
TypeInfo* BoxTTField0Fn(uint32_t, TypeInfo* const* typeArguments)
{
    return typeArguments[0];
}

// A closure is two 64-bit words, the function and its environment.
TypeInfo* ClosureTTField0Fn(uint32_t, TypeInfo* const*)
{
    return &Quorvel::Core::Int64_qvBuiltin;
}

TypeInfo* ClosureTTField1Fn(uint32_t, TypeInfo* const*)
{
    return &Quorvel::Core::Int64_qvBuiltin;
}

QV_TYPE_FIELDS_SECTION VorneRuntime::FieldTypeFunction g_boxTTFieldFns[1] = {&BoxTTField0Fn};
QV_TYPE_FIELDS_SECTION VorneRuntime::FieldTypeFunction g_closureTTFieldFns[2] = {&ClosureTTField0Fn,
                                                                                 &ClosureTTField1Fn};
QV_REFLECT_SECTION uint32_t Box_tt_reflect[8] = {
    0, 0, Quorvel::Core::TypeBits::MODIFIER_BOXCLASS | Quorvel::Core::TypeBits::MODIFIER_REFLECT_VER_BIT1};

namespace Quorvel::Core {

#define QV_BUILTIN(Type, typeSize, typeAlignment)      \
    QV_TYPE_INFO_SECTION TypeInfo Type##_qvBuiltin = { \
        .name = #Type, .kind = TypeKind::Type, .size = typeSize, .alignment = typeAlignment};

QV_BUILTIN(Nothing, 0, 1)
QV_BUILTIN(Unit, 0, 1)
QV_BUILTIN(Bool, 1, 1)
QV_BUILTIN(Rune, 4, 4)
QV_BUILTIN(UInt8, 1, 1)
QV_BUILTIN(UInt16, 2, 2)
QV_BUILTIN(UInt32, 4, 4)
QV_BUILTIN(UInt64, 8, 8)
QV_BUILTIN(UIntNative, sizeof(void*), sizeof(void*))
QV_BUILTIN(Int8, 1, 1)
QV_BUILTIN(Int16, 2, 2)
QV_BUILTIN(Int32, 4, 4)
QV_BUILTIN(Int64, 8, 8)
QV_BUILTIN(IntNative, sizeof(void*), sizeof(void*))
QV_BUILTIN(Float16, 2, 2)
QV_BUILTIN(Float32, 4, 4)
QV_BUILTIN(Float64, 8, 8)
QV_BUILTIN(CString, sizeof(void*), sizeof(void*))
#undef QV_BUILTIN

// Builtin templates carry 0 in their last word (compiled packages' templates 0x8000).
#define QV_BUILTIN_TEMPLATE(Type, ...) \
    QV_TYPE_TEMPLATE_SECTION TypeTemplate Type##_qvTemplate = {.name = #Type, __VA_ARGS__, .marker = 0};

QV_BUILTIN_TEMPLATE(Tuple, .kind = TypeKind::Tuple)
QV_BUILTIN_TEMPLATE(Box, .kind = TypeKind::Class, .flags = TypeBits::FLAG_REFLECTION, .fieldCount = 1,
                    .typeParameterCount = 1, .fieldTypeFunctions = g_boxTTFieldFns, .reflection = Box_tt_reflect)
QV_BUILTIN_TEMPLATE(VArray, .kind = TypeKind::VArray)
QV_BUILTIN_TEMPLATE(RawArray, .kind = TypeKind::RawArray, .typeParameterCount = 1)
QV_BUILTIN_TEMPLATE(CPointer, .kind = TypeKind::CPointer, .typeParameterCount = 1)
QV_BUILTIN_TEMPLATE(CFunc, .kind = TypeKind::CFunc, .typeParameterCount = 1)
QV_BUILTIN_TEMPLATE(Closure, .kind = TypeKind::Closure, .fieldCount = 2, .typeParameterCount = 1,
                    .fieldTypeFunctions = g_closureTTFieldFns)
#undef QV_BUILTIN_TEMPLATE

namespace {
TypeInfo* const kUInt8Argument[] = {&UInt8_qvBuiltin};
TypeInfo* const kUInt64Argument[] = {&UInt64_qvBuiltin};
} // namespace

#define QV_RAW_ARRAY_INSTANCE(Name, text, element, arguments)                   \
    QV_TYPE_INFO_SECTION TypeInfo Name = {.name = text,                         \
                                          .kind = TypeKind::RawArray,           \
                                          .size = sizeof(element),              \
                                          .gcBitmap = NoReferencesBitmapWord(), \
                                          .alignment = 0x80000000u | 8,         \
                                          .typeTemplate = &RawArray_qvTemplate, \
                                          .typeArguments = arguments,           \
                                          .super = &element##_qvBuiltin};
QV_RAW_ARRAY_INSTANCE(RawArrayOfUInt8_qvInstance, "RawArray<UInt8>", UInt8, kUInt8Argument)
QV_RAW_ARRAY_INSTANCE(RawArrayOfUInt64_qvInstance, "RawArray<UInt64>", UInt64, kUInt64Argument)
#undef QV_RAW_ARRAY_INSTANCE

void RegisterStaticInstances()
{
    QvStandIn_InternTypeInfo(&RawArrayOfUInt8_qvInstance);
    QvStandIn_InternTypeInfo(&RawArrayOfUInt64_qvInstance);
}

} // namespace Quorvel::Core
