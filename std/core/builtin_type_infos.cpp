// Builtin type infos (kind, size and alignment; every other word 0) and RawArray.tt.
#include "std/core/builtin_type_infos.h"

namespace Quorvel::Core {

#if UINTPTR_MAX == UINT32_MAX
#define QV_BUILTIN_TAIL_ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr
#else
#define QV_BUILTIN_TAIL_ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr
#endif
#define QV_BUILTIN(Type, kind, size)                                                                    \
    QV_TYPE_INFO_SECTION TypeInfo Type##_qvBuiltin = {#Type, TypeKind::kind, 0, 0, size, {nullptr}, 0, size, QV_BUILTIN_TAIL_};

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

QV_TYPE_TEMPLATE_SECTION TypeTemplate RawArray_qvTemplate = {"RawArray", TypeKind::RawArray, 0, 0, 1, nullptr, nullptr, 0, nullptr, nullptr, 0
#if UINTPTR_MAX != UINT32_MAX
                                    , 0
#endif
};

namespace {
TypeInfo* const kUInt8Argument[] = {&UInt8_qvBuiltin};
TypeInfo* const kUInt64Argument[] = {&UInt64_qvBuiltin};
} // namespace

#define QV_RAW_ARRAY_INSTANCE(Name, text, element, arguments)                                           \
    QV_TYPE_INFO_SECTION TypeInfo Name = {text, TypeKind::RawArray, 0, 0, sizeof(element), {nullptr}, 0, 0x80000000u | 8, nullptr, \
                     &RawArray_qvTemplate, arguments, nullptr, &element##_qvBuiltin, nullptr, 0, QV_WORD84_ nullptr};
QV_RAW_ARRAY_INSTANCE(RawArrayOfUInt8_qvInstance, "RawArray<UInt8>", UInt8, kUInt8Argument)
QV_RAW_ARRAY_INSTANCE(RawArrayOfUInt64_qvInstance, "RawArray<UInt64>", UInt64, kUInt64Argument)
#undef QV_RAW_ARRAY_INSTANCE

void RegisterStaticInstances()
{
    QvStandIn_InternTypeInfo(&RawArrayOfUInt8_qvInstance);
    QvStandIn_InternTypeInfo(&RawArrayOfUInt64_qvInstance);
}

} // namespace Quorvel::Core
