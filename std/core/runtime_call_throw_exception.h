// The entry points the runtime and the compiled checks call, under their fixed names, and the
// preallocated out-of-memory error. All but throwImplicitException use the package calling
// convention; rt$ThrowImplicitException is local to the package (registered as the raiser).
#pragma once

#include "std/core/exception.h"
#include "std/core/out_of_memory_error.h"

namespace Quorvel::Core {

// Raised for an out-of-memory condition without allocating (kind 2); set by the file
// initialiser of runtime_call_throw_exception.
extern QV_CORE_API OutOfMemoryError* globalOutOfMemoryError;

// The raiser's kinds; any other kind returns without raising.
inline constexpr Int64 IMPLICIT_OUT_OF_MEMORY = 0;
inline constexpr Int64 IMPLICIT_STACK_OVERFLOW = 1;
inline constexpr Int64 IMPLICIT_PREALLOCATED_OUT_OF_MEMORY = 2;
inline constexpr Int64 IMPLICIT_INCOMPATIBLE_PACKAGE = 3; // the word: the NUL-terminated message

} // namespace Quorvel::Core

extern "C" {

QV_DLL_EXPORT Quorvel::Core::Unit QvCallPrintStackTrace(Quorvel::Core::Exception* e)
    QV_LINK_NAME("rt$CallPrintStackTrace");
QV_DLL_EXPORT Quorvel::Core::Unit QvCallPrintStackTraceError(Quorvel::Core::Error* err)
    QV_LINK_NAME("rt$CallPrintStackTraceError");
QV_DLL_EXPORT Quorvel::Core::String QvCallToString(Quorvel::Core::Object* obj) QV_LINK_NAME("rt$CallToString");
QV_DLL_EXPORT Quorvel::Core::Bool QvCheckIsError(Quorvel::Core::Object* obj) QV_LINK_NAME("rt$CheckIsError");
[[noreturn]] QV_DLL_EXPORT void QvThrowArithmeticException() QV_LINK_NAME("rt$ThrowArithmeticException");
[[noreturn]] QV_DLL_EXPORT void QvThrowArithmeticExceptionMsg(Quorvel::Core::String message)
    QV_LINK_NAME("rt$ThrowArithmeticException_msg");
[[noreturn]] QV_DLL_EXPORT void QvThrowError(Quorvel::Core::String message) QV_LINK_NAME("rt$ThrowError");
[[noreturn]] QV_DLL_EXPORT void QvThrowIndexOutOfBoundsException() QV_LINK_NAME("rt$ThrowIndexOutOfBoundsException");
[[noreturn]] QV_DLL_EXPORT void QvThrowNegativeArraySizeException() QV_LINK_NAME("rt$ThrowNegativeArraySizeException");
[[noreturn]] QV_DLL_EXPORT void QvThrowOverflowException() QV_LINK_NAME("rt$ThrowOverflowException");

// Raises by kind (package-local: the runtime reaches it through its registration).
__attribute__((visibility("hidden"))) void QvThrowImplicitException(Quorvel::Core::Int64 kind, void* word)
    QV_LINK_NAME("rt$ThrowImplicitException");
// The platform-convention entry of the runtime's native code: rt$ThrowImplicitException through
// the native-to-managed stub, the arguments unchanged. Does not return when it raises.
QV_DLL_EXPORT void throwImplicitException(Quorvel::Core::Int64 kind, void* word);

} // extern "C"
