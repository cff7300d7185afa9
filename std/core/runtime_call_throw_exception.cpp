// The entry points the runtime and the compiled checks call, and the preallocated error.
#include "std/core/runtime_call_throw_exception.h"

#include "std/core/c_string_resource.h"
#include "std/core/incompatible_package_exception.h"
#include "std/core/index_out_of_bounds_exception.h"
#include "std/core/negative_array_size_exception.h"
#include "std/core/stack_overflow_error.h"

namespace Quorvel::Core {

OutOfMemoryError* globalOutOfMemoryError;

QV_DEFINE_FILE_INITIALISER(runtime_call_throw_exception)
{
    globalOutOfMemoryError = New<OutOfMemoryError>();
}

} // namespace Quorvel::Core

using namespace Quorvel::Core;

Unit QvCallPrintStackTrace(Exception* e)
{
    return e->printStackTrace();
}

Unit QvCallPrintStackTraceError(Error* err)
{
    return err->printStackTrace(); // through the class table: a StackOverflowError prints folded
}

String QvCallToString(Object* obj)
{
    return ToString::toString(obj);
}

Bool QvCheckIsError(Object* obj)
{
    return QV_VCC_IsSubType(obj->typeInfo, TypeInfoOfClass<Error>());
}

void QvThrowArithmeticException()
{
    ThrowNew<ArithmeticException>(QV_STR("Division by zero."));
}

void QvThrowArithmeticExceptionMsg(String message)
{
    ThrowNew<ArithmeticException>(message);
}

void QvThrowError(String message)
{
    ThrowNew<Error>(message);
}

void QvThrowIndexOutOfBoundsException()
{
    ThrowNew<IndexOutOfBoundsException>();
}

void QvThrowNegativeArraySizeException()
{
    ThrowNew<NegativeArraySizeException>();
}

void QvThrowOverflowException()
{
    ThrowNew<OverflowException>();
}

OverflowException* QvCreateOverflowException(String message)
{
    return New<OverflowException>(message);
}

ArithmeticException* QvCreateArithmeticException(String message)
{
    return New<ArithmeticException>(message);
}

__attribute__((noinline)) void QvThrowImplicitException(Int64 kind, void* word)
{
    if (kind == IMPLICIT_OUT_OF_MEMORY) {
        ThrowNew<OutOfMemoryError>();
    }
    if (kind == IMPLICIT_STACK_OVERFLOW) {
        ThrowNew<StackOverflowError>();
    }
    if (kind == IMPLICIT_PREALLOCATED_OUT_OF_MEMORY) {
        Throw(globalOutOfMemoryError);
    }
    if (kind == IMPLICIT_INCOMPATIBLE_PACKAGE) {
        auto text = Option<CPointer<const UInt8>>::Some(static_cast<CPointer<const UInt8>>(word));
        ThrowNew<IncompatiblePackageException>(createStrFromCPointer(text.getOrThrow()));
    }
}

#if defined(__x86_64__)
// throwImplicitException (kind, word): pushes the raiser's indirect word and a stack-argument
// byte count of 0 and calls the native-to-managed stub, which returns over both words.
extern "C" __attribute__((visibility("hidden"),
                          used)) void (*const QvImplicitRaiserWord)(Int64, void*) = &QvThrowImplicitException;
asm(R"(
	.text
	.globl throwImplicitException
	.type throwImplicitException, @function
	.p2align 4
throwImplicitException:
	.cfi_startproc
	pushq %rbp
	.cfi_def_cfa_offset 16
	.cfi_offset %rbp, -16
	movq %rsp, %rbp
	.cfi_def_cfa_register %rbp
	pushq QvImplicitRaiserWord(%rip)
	pushq $0
	call QV_VCC_N2CStub@PLT
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size throwImplicitException, .-throwImplicitException
)");
#else
// No native-to-managed stub on this target: the raiser is called directly (not as a jump, so
// this entry's frame stays in the raised object's trace as the stub's would).
void throwImplicitException(Int64 kind, void* word)
{
    QvThrowImplicitException(kind, word);
    asm volatile("" ::: "memory");
}
#endif
