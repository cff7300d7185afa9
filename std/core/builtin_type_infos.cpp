// Builtin type infos (kind, size, no references and alignment; every other word 0) and
// RawArray.tt.
#include "std/core/builtin_type_infos.h"

namespace Quorvel::Core {

#define QV_BUILTIN(Type, kindValue, typeSize)                                                          \
    QV_TYPE_INFO_SECTION TypeInfo Type##_qvBuiltin = {                                                  \
        .name = #Type, .kind = TypeKind::kindValue, .size = typeSize, .gcBitmap = NoReferencesBitmapWord(), \
        .alignment = typeSize};

QV_BUILTIN(Nothing, Nothing, 1)
QV_BUILTIN(Unit, Unit, 1)
QV_BUILTIN(Bool, Bool, 1)
QV_BUILTIN(Rune, Rune, 4)
QV_BUILTIN(UInt8, UInt8, 1)
QV_BUILTIN(UInt16, UInt16, 2)
QV_BUILTIN(UInt32, UInt32, 4)
QV_BUILTIN(UInt64, UInt64, 8)
QV_BUILTIN(UIntNative, UIntNative, sizeof(void*))
QV_BUILTIN(Int8, Int8, 1)
QV_BUILTIN(Int16, Int16, 2)
QV_BUILTIN(Int32, Int32, 4)
QV_BUILTIN(Int64, Int64, 8)
QV_BUILTIN(IntNative, IntNative, sizeof(void*))
QV_BUILTIN(Float16, Float16, 2)
QV_BUILTIN(Float32, Float32, 4)
QV_BUILTIN(Float64, Float64, 8)
QV_BUILTIN(CString, CString, sizeof(void*))
#undef QV_BUILTIN

// Builtin templates carry 0 in their last word (compiled packages' templates 0x8000).
QV_TYPE_TEMPLATE_SECTION TypeTemplate RawArray_qvTemplate = {
    .name = "RawArray", .kind = TypeKind::RawArray, .typeParameterCount = 1, .marker = 0};

namespace {
TypeInfo* const kUInt8Argument[] = {&UInt8_qvBuiltin};
TypeInfo* const kUInt64Argument[] = {&UInt64_qvBuiltin};
} // namespace

#define QV_RAW_ARRAY_INSTANCE(Name, text, element, arguments)                                           \
    QV_TYPE_INFO_SECTION TypeInfo Name = {.name = text,                                                 \
                                          .kind = TypeKind::RawArray,                                   \
                                          .size = sizeof(element),                                      \
                                          .gcBitmap = NoReferencesBitmapWord(),                         \
                                          .alignment = 0x80000000u | 8,                                 \
                                          .typeTemplate = &RawArray_qvTemplate,                         \
                                          .typeArguments = arguments,                                   \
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
