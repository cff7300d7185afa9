// The labels of the runtime's stubs that this system does not carry. On x86-64 each is the
// return address of a call in a small carrier (platform/runtime/stub_labels.h); elsewhere they
// are distinct words that no frame returns to.
#if defined(__x86_64__)

#include "runtime/src/asm_function.inc"

// CARRIER name, label: name (function, argument) calls function (argument); label follows the call.
.macro CARRIER name, label
	LOCAL_FUNCTION \name
	.cfi_startproc
	PROLOGUE
	movq %rdi, %rax
	movq %rsi, %rdi
	call *%rax
	RETURN_LABEL \label
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size \name, .-\name
.endm

	CARRIER ExclusiveStubCarrier, unwindPCForExclusiveStub
	CARRIER ExclusiveStubFullCarrier, unwindPCForExclusiveStubFull

// The C2R labels bound the carrier: its return address lies strictly between them.
	.text
	.globl unwindPCForC2RStubStart
	.hidden unwindPCForC2RStubStart
unwindPCForC2RStubStart:
	nop
	CARRIER C2RStubCarrier, C2RStubCarrierReturn
	.globl unwindPCForC2RStubEnd
	.hidden unwindPCForC2RStubEnd
unwindPCForC2RStubEnd:
	nop

#else

	.section .rodata
	.p2align 2
	.globl unwindPCForExclusiveStub
	.hidden unwindPCForExclusiveStub
unwindPCForExclusiveStub:
	.long 0
	.globl unwindPCForExclusiveStubFull
	.hidden unwindPCForExclusiveStubFull
unwindPCForExclusiveStubFull:
	.long 0
	.globl unwindPCForC2RStubStart
	.hidden unwindPCForC2RStubStart
unwindPCForC2RStubStart:
	.long 0
	.long 0
	.globl unwindPCForC2RStubEnd
	.hidden unwindPCForC2RStubEnd
unwindPCForC2RStubEnd:
	.long 0

#endif

	.section .note.GNU-stack,"",%progbits
