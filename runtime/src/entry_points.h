// The entry points of libquorvel-runtime that compiled package code calls, with C linkage.
// The frame-entry stubs and the native-call stubs keep registers and take pushed words that C
// cannot express: their declarations give only their names and register arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel/export.h"
#include "runtime/src/type_info.h"

#ifndef QV_VCC_API
#if defined(_WIN32)
#define QV_VCC_API extern "C" QV_DLL_IMPORT
#else
#define QV_VCC_API extern "C" QV_DLL_EXPORT
#endif
#endif

using VorneRuntime::TypeInfo;
using VorneRuntime::TypeTemplate;

// ---- Frame entry ----
// The frame size arrives in rax (x86-64): the argument registers hold the entered function's
// arguments. Returns with enough stack and every argument register kept; at the stack limit it
// raises StackOverflowError instead (stacks never grow here).
QV_VCC_API void QV_VCC_StackGrowStub();
// Raises StackOverflowError; the frame size is not used.
QV_VCC_API __attribute__((noreturn)) void QV_VCC_ThrowStackOverflowError(uint64_t frameSize);
// Returns with every register kept; compiled code calls it through QV_VCC_HandleSafepoint.QVStubGV.
QV_VCC_API void QV_VCC_HandleSafepoint();

// ---- Allocation: zero-filled, the first word is the type info ----
QV_VCC_API void* QV_VCC_NewObject(const TypeInfo* typeInfo, int64_t size);
QV_VCC_API void* QV_VCC_NewPinnedObject(const TypeInfo* typeInfo, int64_t size, int64_t reserved);
// RawArray {type info, Int64 length, elements from byte 16}.
QV_VCC_API void* QV_VCC_NewArray8(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArray16(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArray32(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArray64(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewObjArray(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArray(const TypeInfo* rawArrayType, int64_t length);
QV_VCC_API void* QV_VCC_NewArrayGeneric(const TypeInfo* rawArrayType, int64_t elementSize, int64_t length);

// ---- Field access with barriers ----
QV_VCC_API void* QV_VCC_ReadRefField(void* object, void** field);
QV_VCC_API void QV_VCC_WriteRefField(void* value, void* object, void** field);
QV_VCC_API void QV_VCC_ReadStructField(void* destination, void* object, const void* field, int64_t size);
QV_VCC_API void QV_VCC_WriteStructField(void* object, void* field, const void* source, int64_t size);
QV_VCC_API void* QV_VCC_ReadStaticRef(void** global);
QV_VCC_API void QV_VCC_ReadStaticStruct(void* destination, const void* global, int64_t size);
QV_VCC_API void QV_VCC_ReadGeneric(const TypeInfo* type, void* destination, void* object, const void* field);
QV_VCC_API void QV_VCC_WriteGeneric(const TypeInfo* type, void* object, void* field, const void* source);
QV_VCC_API void QV_VCC_AssignGeneric(const TypeInfo* type, void* destination, const void* source);
QV_VCC_API void QV_VCC_WriteGenericPayload(const TypeInfo* type, void* object, const void* source);
// Memory order 5: sequentially consistent.
QV_VCC_API void* QV_VCC_AtomicReadReference(void** field, int32_t order);
QV_VCC_API void QV_VCC_AtomicWriteReference(void** field, void* value, int32_t order);
QV_VCC_API void QV_VCC_ArrayCopyGeneric(void* destinationArray, void* destination, int64_t destinationSize,
                                        void* sourceArray, const void* source, int64_t count);
// Element 0's address, unmoved until the matching release.
QV_VCC_API void* QV_VCC_AcquireRawData(void* rawArray, bool* isCopy);
QV_VCC_API void QV_VCC_ReleaseRawData(void* rawArray, void* data, bool isCopy);

// ---- Types and dispatch ----
QV_VCC_API TypeInfo* QV_VCC_GetOrCreateTypeInfo(TypeTemplate* typeTemplate, int32_t argumentCount,
                                                TypeInfo* const* arguments);
QV_VCC_API void* const* QV_VCC_GetMTable(const TypeInfo* receiver, const TypeInfo* interfaceType);
QV_VCC_API TypeInfo* QV_VCC_GetMethodOuterTI(const TypeInfo* receiver, const TypeInfo* interfaceType, int64_t slot,
                                             int64_t reserved);
QV_VCC_API void QV_VCC_UpdateVMT(const TypeInfo* receiver);
QV_VCC_API bool QV_VCC_IsSubType(const TypeInfo* type, const TypeInfo* super);
QV_VCC_API bool QV_VCC_IsTupleTypeOf(const void* boxedValue, const TypeInfo* tupleType);

// ---- Exceptions and stack traces ----
QV_VCC_API __attribute__((noreturn)) void QV_VCC_ThrowException(void* object);
QV_VCC_API void* QV_VCC_GetExceptionWrapper();
QV_VCC_API void* QV_VCC_PostThrowException(void* wrapper);
// Three words per frame, the innermost frame first.
QV_VCC_API void* QV_VCC_FillInStackTrace(const TypeInfo* rawArrayOfUInt64, void* messageBytes);
struct StackTraceData {
    void* className;  // RawArray<UInt8>
    void* methodName; // RawArray<UInt8>
    void* fileName;   // RawArray<UInt8>
    int64_t lineNumber;
};
QV_VCC_API StackTraceData QV_VCC_DecodeStackTrace(uint64_t word0, uint64_t word1, uint64_t word2,
                                                  const TypeInfo* rawArrayOfUInt8);
// (kind, word); kind 0 is out of memory.
using ImplicitExceptionRaiser = void (*)(int64_t kind, void* word);
QV_VCC_API void QV_VCC_RegisterImplicitExceptionRaisers(ImplicitExceptionRaiser raiser);

// ---- Threads ----
using QVThreadEntry = void* (*)(void* argument);
// A new user thread running entry(argument), or null.
QV_VCC_API void* QV_VCC_NewQVThread(QVThreadEntry entry, void* argument, int64_t reserved);
QV_VCC_API void QV_VCC_FutureInit(void* future);
QV_VCC_API bool QV_VCC_FutureIsComplete(void* future);
// Waits until the future completes or timeoutNs passes (INT64_MAX: no limit); true when complete.
QV_VCC_API bool QV_VCC_FutureWait(void* future, int64_t timeoutNs);
QV_VCC_API void QV_VCC_FutureNotifyAll(void* future);
// Closures {function, environment}: the runner's function is called with its environment and
// the body closure's two words, and calls the body once.
QV_VCC_API void QV_VCC_ExclusiveScope(void* runner, void* body);
QV_VCC_API void* QV_VRT_GetCurrentQVThread();
QV_VCC_API int64_t QV_VRT_GetQVThreadId(void* thread);
QV_VCC_API void QV_VRT_SetQVThreadName(void* thread, const uint8_t* name, size_t length);
QV_VCC_API int32_t QV_VRT_GetQVThreadState(void* thread); // 0 to 3
QV_VCC_API void QV_VRT_Sleep(int64_t ns);
// The program's arguments: a null-terminated list of NUL-terminated byte strings, argv[0] first.
QV_VCC_API void* QV_VRT_GetCommandLineArgs();
// The Thread object bound to the calling user thread (kept in its record's word 2).
QV_VCC_API bool QV_VCC_IsThreadObjectInited();
QV_VCC_API void* QV_VCC_GetCurrentQVThreadObject();
QV_VCC_API void QV_VCC_SetCurrentQVThreadObject(void* threadObject);
// ThreadSnapshotInfo {RawArray<UInt8> name; Int64 id; RawArray<StackTraceData> stackTrace; Int64 state}.
struct ThreadSnapshotInfo {
    void* name;
    int64_t id;
    void* stackTrace;
    int64_t state;
};
// A RawArray<ThreadSnapshotInfo>, one record per live user thread; every array with the given types.
QV_VCC_API void* QV_VCC_GetAllThreadSnapshot(const TypeInfo* rawArrayOfInfo, const TypeInfo* rawArrayOfStackTraceData,
                                             const TypeInfo* rawArrayOfUInt8);
QV_VCC_API void QV_VCC_GetCurrentThreadSnapshot(ThreadSnapshotInfo* info, const TypeInfo* rawArrayOfStackTraceData,
                                                const TypeInfo* rawArrayOfUInt8);

// ---- Native calls ----
// Called with the callee's register arguments and two pushed words (the callee's address, the
// byte size of its stack arguments); returns the callee's result.
QV_VCC_API void QV_VCC_C2NStub();
// The reverse direction: native code calling a managed function.
QV_VCC_API void QV_VCC_N2CStub();

// ---- Package load (the header is writable: the runtime links the image's PackageInfo) ----
// Checks the header, records the image and, when runInitializer is non-zero, runs the
// package initialiser once. False when the header is refused.
QV_VCC_API bool VRT_LibraryOnLoad(void* header, int32_t runInitializer);
// Forgets the image; its PackageInfo leaves the runtime's chain.
QV_VCC_API void VRT_LibraryUnLoad(void* header);
// Called by the package initialiser before its file initialisers; 0 (32-bit ARM) is allowed.
QV_VCC_API void QV_VRT_PreInitializePackage(void* header);
