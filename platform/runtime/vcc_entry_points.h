// The compiled-code entry points that package code calls (allocation, field access, pinning,
// types and dispatch, exceptions, stack traces), with C linkage, and the stand-in's test-control
// API. No collector: objects live until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/vcc_records.h"
#include "quorvel/export.h"

#define QV_VCC_API extern "C" QV_DLL_EXPORT

using VorneRuntime::TypeInfo;
using VorneRuntime::TypeTemplate;

// Allocation: zero-filled storage whose first word is the type info; never null. When memory
// cannot be had, the registered raiser is called with kind 0 (it throws); without one the
// process ends with a fatal message.
QV_VCC_API void* QV_VCC_NewObject(const TypeInfo* typeInfo, int64_t size);
QV_VCC_API void* QV_VCC_NewPinnedObject(const TypeInfo* typeInfo, int64_t size, int64_t reserved);
// RawArray {type info, Int64 length, elements from byte 16}.
QV_VCC_API void* QV_VCC_NewArray8(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArray16(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArray32(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArray64(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewObjArray(const TypeInfo* rawArrayType, int64_t length);
// Struct elements of the raw-array type info's element size.
QV_VCC_API void* QV_VCC_NewArray(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArrayGeneric(const TypeInfo* rawArrayType, int64_t elementSize, int64_t length);
// The raiser of implicit exceptions: (kind, word); kind 0 is out of memory.
using ImplicitExceptionRaiser = void (*)(int64_t kind, void* word);
QV_VCC_API void QV_VCC_RegisterImplicitExceptionRaisers(ImplicitExceptionRaiser raiser);

// Field access with barriers (plain accesses: there is no collector to inform).
QV_VCC_API void* QV_VCC_ReadRefField(void* object, void** field);
QV_VCC_API void QV_VCC_WriteRefField(void* value, void* object, void** field);
QV_VCC_API void QV_VCC_ReadStructField(void* destination, void* object, const void* field, int64_t size);
QV_VCC_API void QV_VCC_WriteStructField(void* object, void* field, const void* source, int64_t size);
QV_VCC_API void* QV_VCC_ReadStaticRef(void** global);
QV_VCC_API void QV_VCC_ReadStaticStruct(void* destination, const void* global, int64_t size);
// A value of a generic type, sized by its type info (a reference type moves one pointer).
QV_VCC_API void QV_VCC_ReadGeneric(const TypeInfo* type, void* destination, void* object, const void* field);
QV_VCC_API void QV_VCC_WriteGeneric(const TypeInfo* type, void* object, void* field, const void* source);
QV_VCC_API void QV_VCC_AssignGeneric(const TypeInfo* type, void* destination, const void* source);
// Stores a value into the payload (from the first byte after the header) of a boxed object.
QV_VCC_API void QV_VCC_WriteGenericPayload(const TypeInfo* type, void* object, const void* source);
// Memory order 5: sequentially consistent.
QV_VCC_API void* QV_VCC_AtomicReadReference(void** field, int32_t order);
QV_VCC_API void QV_VCC_AtomicWriteReference(void** field, void* value, int32_t order);
// Copies count bytes (overlap allowed); count above destinationSize is a fatal error.
QV_VCC_API void QV_VCC_ArrayCopyGeneric(void* destinationArray, void* destination, int64_t destinationSize,
                                        void* sourceArray, const void* source, int64_t count);
// Pinning: element 0's address, unmoved until the matching release; *isCopy is set to false.
QV_VCC_API void* QV_VCC_AcquireRawData(void* rawArray, bool* isCopy);
QV_VCC_API void QV_VCC_ReleaseRawData(void* rawArray, void* data, bool isCopy);

// Types and dispatch.
QV_VCC_API TypeInfo* QV_VCC_GetOrCreateTypeInfo(TypeTemplate* typeTemplate, int32_t argumentCount,
                                                TypeInfo* const* arguments);
// The function vector of the interface (or class) for the receiver's type, or null.
QV_VCC_API void* const* QV_VCC_GetMTable(const TypeInfo* receiver, const TypeInfo* interfaceType);
// The hidden type-info argument of a slot: the type whose table provides it.
QV_VCC_API TypeInfo* QV_VCC_GetMethodOuterTI(const TypeInfo* receiver, const TypeInfo* interfaceType,
                                             int64_t slot, int64_t reserved);
QV_VCC_API void QV_VCC_UpdateVMT(const TypeInfo* receiver);
QV_VCC_API bool QV_VCC_IsSubType(const TypeInfo* type, const TypeInfo* super);

// Exceptions: the object is thrown as a C++ pointer of its class through its throw thunk.
QV_VCC_API __attribute__((noreturn)) void QV_VCC_ThrowException(void* object);
// Inside a handler: the wrapper of the exception being handled, and the object it carries.
QV_VCC_API void* QV_VCC_GetExceptionWrapper();
QV_VCC_API void* QV_VCC_PostThrowException(void* wrapper);

// Stack traces: three words per frame, the innermost frame first.
QV_VCC_API void* QV_VCC_FillInStackTrace(const TypeInfo* rawArrayOfUInt64, void* messageBytes);
struct StackTraceData {
    void* className;  // RawArray<UInt8>
    void* methodName; // RawArray<UInt8>
    void* fileName;   // RawArray<UInt8>
    int64_t lineNumber;
};
QV_VCC_API StackTraceData QV_VCC_DecodeStackTrace(uint64_t word0, uint64_t word1, uint64_t word2,
                                                  const TypeInfo* rawArrayOfUInt8);

// ---- Test control (not part of the system's surface) ----

// Number of pins taken and not yet released.
QV_VCC_API int64_t QvStandIn_PinnedRawDataCount();
// The next `count` allocations fail as if memory were exhausted.
QV_VCC_API void QvStandIn_FailNextAllocations(int64_t count);
// Bytes handed out by the allocation entry points so far.
QV_VCC_API int64_t QvStandIn_AllocatedBytes();
// Registers an instance type info built by package code (a C++ template instantiation) under its
// template and type arguments; returns the instance already registered for them, if any. A
// record registered without a name gets "<template><<arguments>>", as made instances have.
QV_VCC_API TypeInfo* QvStandIn_InternTypeInfo(TypeInfo* instance);

struct QvScriptedFrame {
    const char* className;
    const char* methodName;
    const char* fileName;
    int64_t lineNumber;
};
// While a script is set, QV_VCC_FillInStackTrace returns its frames instead of the real stack;
// frames of a script decode to its texts for the rest of the process. Null/0 clears it.
QV_VCC_API void QvStandIn_ScriptStackTrace(const QvScriptedFrame* frames, int64_t count);
