// The runtime's stubs between native and managed code, x86-64 System V (AT&T syntax).
// r15 is the managed thread register (the thread-local data). Every stub keeps a frame pointer
// and has call-frame information, so _Unwind_Backtrace and C++ exceptions pass through it; the
// two transition stubs also run their epilogue's state changes when an exception leaves their
// callee (a cleanup landing pad, then _Unwind_Resume). Frame layouts and decisions:
// docs/runtime-stubs.md. Other targets: runtime_stubs_other_targets.cpp and the labels below.

#if defined(__x86_64__)

#include "runtime/src/asm_function.inc"

// ---- Argument save block: rdi, rsi, rdx, rcx, r8, r9, rax, r10, then xmm0-7 (16 bytes each),
// at \base from rbp. 0xC0 bytes. Unaligned moves: a frame-entry stub's caller may sit anywhere.
.macro SAVE_ARGS base
	movq %rdi, \base+0x00(%rbp)
	movq %rsi, \base+0x08(%rbp)
	movq %rdx, \base+0x10(%rbp)
	movq %rcx, \base+0x18(%rbp)
	movq %r8, \base+0x20(%rbp)
	movq %r9, \base+0x28(%rbp)
	movq %rax, \base+0x30(%rbp)
	movq %r10, \base+0x38(%rbp)
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7
	movups %xmm\n, \base+0x40+0x10*\n(%rbp)
	.endr
.endm

.macro LOAD_ARGS base
	movq \base+0x00(%rbp), %rdi
	movq \base+0x08(%rbp), %rsi
	movq \base+0x10(%rbp), %rdx
	movq \base+0x18(%rbp), %rcx
	movq \base+0x20(%rbp), %r8
	movq \base+0x28(%rbp), %r9
	movq \base+0x30(%rbp), %rax
	movq \base+0x38(%rbp), %r10
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7
	movups \base+0x40+0x10*\n(%rbp), %xmm\n
	.endr
.endm

// ---- Results: rax, rdx, xmm0, xmm1 at \base. 0x30 bytes.
.macro SAVE_RESULTS base
	movq %rax, \base+0x00(%rbp)
	movq %rdx, \base+0x08(%rbp)
	movups %xmm0, \base+0x10(%rbp)
	movups %xmm1, \base+0x20(%rbp)
.endm

.macro LOAD_RESULTS base
	movq \base+0x00(%rbp), %rax
	movq \base+0x08(%rbp), %rdx
	movups \base+0x10(%rbp), %xmm0
	movups \base+0x20(%rbp), %xmm1
.endm

// ---- A callee-saved register kept in the frame at \slot from rbp (the CFA is rbp + 16), and
// taken back.
.macro KEEP reg, slot
	movq \reg, \slot(%rbp)
	.cfi_offset \reg, \slot-16
.endm

.macro TAKE_BACK reg, slot
	movq \slot(%rbp), \reg
	.cfi_restore \reg
.endm

// ---- The caller's stack arguments: the byte count at 0x10(%rbp), the words from 0x20(%rbp),
// copied below the current stack pointer in their order. One pad word above them keeps the stack
// 16-byte aligned at the call when their count is odd. Clobbers rax, rcx, rsi, rdi.
.macro COPY_STACK_ARGS
	movq 0x10(%rbp), %rcx
	addq $7, %rcx
	shrq $3, %rcx
	leaq 15(,%rcx,8), %rax
	andq $-16, %rax
	subq %rax, %rsp
	leaq 0x20(%rbp), %rsi
	movq %rsp, %rdi
	rep movsq
.endm

// ---- Return over the caller's two pushed words: the saved frame pointer and the return
// address move up by 16 bytes, then the usual epilogue. The callee-saved registers are restored
// by the caller of the macro before it; rcx is clobbered.
.macro RETURN_OVER_PUSHED_WORDS
	movq 8(%rbp), %rcx
	movq %rcx, 0x18(%rbp)
	movq (%rbp), %rcx
	movq %rcx, 0x10(%rbp)
	.cfi_def_cfa_offset 32
	.cfi_offset %rbp, -16
	leaq 0x10(%rbp), %rsp
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
.endm

// ---- The call-site table of a transition stub: the target's call has the cleanup landing pad
// \pad, every other call site none (so exceptions from the hooks go on up unchanged).
.macro CALL_SITES lsda, begin, call, after, pad, end
	.section .gcc_except_table,"a",@progbits
	.p2align 2
\lsda:
	.byte 0xff                       // landing pads relative to the function start
	.byte 0xff                       // no type table: cleanups only
	.byte 0x01                       // call-site entries in ULEB128
	.uleb128 \lsda\()_end - \lsda\()_sites
\lsda\()_sites:
	.uleb128 0
	.uleb128 \call - \begin
	.uleb128 0
	.uleb128 0
	.uleb128 \call - \begin
	.uleb128 \after - \call
	.uleb128 \pad - \begin
	.uleb128 0
	.uleb128 \after - \begin
	.uleb128 \end - \after
	.uleb128 0
	.uleb128 0
\lsda\()_end:
	.text
.endm

// ---- The call of a transition stub and what follows it, to the end of the stub \name (which
// began with the label .L\id\()_begin): the argument registers back from \args, the call of the
// pushed target (returning to \label), the results kept across \leave (with r13, the stack
// pointer of before the stack arguments, back), \restore of the callee-saved registers and the
// return over the pushed words. Then the call's cleanup landing pad: \unwind, and the exception in
// flight goes on. Last, the call-site table.
.macro TRANSITION_CALL id, name, label, args, results, leave, restore, unwind
	LOAD_ARGS \args
	movq 0x18(%rbp), %r11
.L\id\()_call:
	call *%r11
	RETURN_LABEL \label
.L\id\()_after:
	SAVE_RESULTS \results
	movq %r13, %rsp
	\leave
	LOAD_RESULTS \results
	.cfi_remember_state
	\restore
	RETURN_OVER_PUSHED_WORDS
	.cfi_restore_state
.L\id\()_pad:
	movq %rax, \results(%rbp)       // the exception in flight
	movq %r13, %rsp
	\unwind
	movq \results(%rbp), %rdi
	call _Unwind_Resume@PLT
	ud2
.L\id\()_end:
	.cfi_endproc
	.size \name, .-\name
	CALL_SITES .L\id\()_lsda, .L\id\()_begin, .L\id\()_call, .L\id\()_after, .L\id\()_pad, .L\id\()_end
.endm

// ============================================================================================
// QV_VCC_N2CStub: native code calls a managed function. The caller pushed the target, then the
// byte size of its stack arguments, and called with the target's register arguments. Frame
// (0x130 bytes below rbp):
//   -0x08 saved status (u32)  -0x10 saved fa  -0x18 saved pc      (the top managed context)
//   -0x20 r15  -0x28 r14  -0x30 r13  -0x38 r12  -0x40 rbx
//   -0x100 .. -0x41 the argument save block
//   -0x130 .. -0x101 the results
// rbx: isForeign, r12: wasInSafeRegion, r13: the stack pointer before the stack arguments.
#define N2C_FRAME 0x130
#define N2C_ARGS -0x100
#define N2C_RESULTS -0x130

// The epilogue's state changes, also run when an exception leaves the target.
.macro N2C_LEAVE
	movl $1, %edi
	call VRT_SetStackGrow@PLT
	movq %rbp, %rdi
	call VRT_RestoreTopManagedContextFromN2CStub@PLT
	testb %bl, %bl
	jz 1f
	call VRT_EndForeignQVThread@PLT
	cmpl $1, %eax
	je 2f                            // released: the thread is no mutator's any more
1:	testb %r12b, %r12b
	jz 2f
	xorl %edi, %edi
	call VRT_EnterSaferegion@PLT
2:
.endm

.macro N2C_RESTORE_CALLEE_SAVED
	TAKE_BACK %r15, -0x20
	TAKE_BACK %r14, -0x28
	TAKE_BACK %r13, -0x30
	TAKE_BACK %r12, -0x38
	TAKE_BACK %rbx, -0x40
.endm

	FUNCTION QV_VCC_N2CStub
	.cfi_startproc
	.cfi_personality 0x9b, DW.ref.__gxx_personality_v0
	.cfi_lsda 0x1b, .Ln2c_lsda
.Ln2c_begin:
	PROLOGUE
	subq $N2C_FRAME, %rsp
	andq $-16, %rsp
	KEEP %r15, -0x20
	KEEP %r14, -0x28
	KEEP %r13, -0x30
	KEEP %r12, -0x38
	KEEP %rbx, -0x40
	SAVE_ARGS N2C_ARGS
	call VRT_NewForeignQVThread@PLT
	movzbl %al, %ebx
	call VRT_LeaveSaferegion@PLT
	movzbl %al, %r12d
	movq %rbp, %rdi
	call VRT_SaveTopManagedContextToN2CStub@PLT
	movq %rsp, %r13
	COPY_STACK_ARGS
	call VRT_GetThreadLocalData@PLT
	movq %rax, %r15
	xorl %edi, %edi
	call VRT_SetStackGrow@PLT
	TRANSITION_CALL n2c, QV_VCC_N2CStub, unwindPCForN2CStub, N2C_ARGS, N2C_RESULTS, N2C_LEAVE, \
		N2C_RESTORE_CALLEE_SAVED, N2C_LEAVE

// ============================================================================================
// QV_VCC_C2NStub: managed code calls a native function. The caller pushed the callee, then the
// byte size of its stack arguments. The anchor is the caller's frame: the return address into it
// and its frame pointer. Frame (0x110 bytes below rbp):
//   -0x08 rbx  -0x10 r12  -0x18 r13
//   -0xE0 .. -0x21 the argument save block
//   -0x110 .. -0xE1 the results
// rbx: entered (VRT_C2N_Enter's result), r13: the stack pointer before the stack arguments.
#define C2N_FRAME 0x110
#define C2N_ARGS -0xE0
#define C2N_RESULTS -0x110

// The leave may throw the pending exception: its call site has no landing pad.
.macro C2N_LEAVE
	movl %ebx, %edi
	call VRT_C2N_Leave@PLT
.endm

.macro C2N_UNWIND_LEAVE
	movl %ebx, %edi
	call RuntimeStubs_C2NUnwindLeave@PLT
.endm

.macro C2N_RESTORE_CALLEE_SAVED
	TAKE_BACK %rbx, -0x08
	TAKE_BACK %r12, -0x10
	TAKE_BACK %r13, -0x18
.endm

	FUNCTION QV_VCC_C2NStub
	.cfi_startproc
	.cfi_personality 0x9b, DW.ref.__gxx_personality_v0
	.cfi_lsda 0x1b, .Lc2n_lsda
.Lc2n_begin:
	PROLOGUE
	subq $C2N_FRAME, %rsp
	andq $-16, %rsp
	KEEP %rbx, -0x08
	KEEP %r12, -0x10
	KEEP %r13, -0x18
	SAVE_ARGS C2N_ARGS
	movq 8(%rbp), %rdi               // anchor pc: the return address into the managed caller
	movq (%rbp), %rsi                // anchor fa: the caller's frame pointer
	movq %r15, %rdx
	call VRT_C2N_Enter@PLT
	movzbl %al, %ebx
	movq %rsp, %r13
	COPY_STACK_ARGS
	TRANSITION_CALL c2n, QV_VCC_C2NStub, unwindPCForC2NStub, C2N_ARGS, C2N_RESULTS, C2N_LEAVE, \
		C2N_RESTORE_CALLEE_SAVED, C2N_UNWIND_LEAVE

// ============================================================================================
// ExecuteQuorvelStub (a, b, c, function, thread): function (a, b, c) with r15 = thread.
	LOCAL_FUNCTION ExecuteQuorvelStub
	.cfi_startproc
	PROLOGUE
	pushq %r15
	.cfi_offset %r15, -24
	subq $8, %rsp
	movq %r8, %r15
	call *%rcx
	movq -8(%rbp), %r15
	.cfi_restore %r15
	leave
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size ExecuteQuorvelStub, .-ExecuteQuorvelStub

// InitQVLibraryStub (initialiser): initialiser () through QV_VCC_N2CStub, no stack arguments.
	LOCAL_FUNCTION InitQVLibraryStub
	.cfi_startproc
	PROLOGUE
	pushq %rdi                       // the target
	pushq $0                         // no stack arguments
	call QV_VCC_N2CStub@PLT          // removes the two words
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size InitQVLibraryStub, .-InitQVLibraryStub

// ResolveCycleRefStub (function, a, b): function (a, b) through QV_VCC_N2CStub.
	LOCAL_FUNCTION ResolveCycleRefStub
	.cfi_startproc
	PROLOGUE
	pushq %rdi
	pushq $0
	movq %rsi, %rdi
	movq %rdx, %rsi
	call QV_VCC_N2CStub@PLT
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size ResolveCycleRefStub, .-ResolveCycleRefStub

// ApplyQuorvelMethodStub (block, stack-argument bytes, function, thread): the registers from the
// block (six integer words, eight vector words), its stack words from offset 112 (one pad word
// above them for an odd count), r15 = thread, no transition. rbx holds the block.
	LOCAL_FUNCTION ApplyQuorvelMethodStub
	.globl ApplyQuorvelMethodStubFloat32
	.hidden ApplyQuorvelMethodStubFloat32
	.type ApplyQuorvelMethodStubFloat32, @function
	.globl ApplyQuorvelMethodStubFloat64
	.hidden ApplyQuorvelMethodStubFloat64
	.type ApplyQuorvelMethodStubFloat64, @function
ApplyQuorvelMethodStubFloat32:
ApplyQuorvelMethodStubFloat64:
	.cfi_startproc
	PROLOGUE
	pushq %r15
	.cfi_offset %r15, -24
	pushq %rbx
	.cfi_offset %rbx, -32
	movq %rdi, %rbx
	movq %rdx, %r11
	movq %rcx, %r15
	leaq 7(%rsi), %rcx
	shrq $3, %rcx
	leaq 15(,%rcx,8), %rax
	andq $-16, %rax
	subq %rax, %rsp
	leaq 112(%rbx), %rsi
	movq %rsp, %rdi
	rep movsq
	movq 48(%rbx), %xmm0
	movq 56(%rbx), %xmm1
	movq 64(%rbx), %xmm2
	movq 72(%rbx), %xmm3
	movq 80(%rbx), %xmm4
	movq 88(%rbx), %xmm5
	movq 96(%rbx), %xmm6
	movq 104(%rbx), %xmm7
	movq 0(%rbx), %rdi
	movq 8(%rbx), %rsi
	movq 16(%rbx), %rdx
	movq 24(%rbx), %rcx
	movq 32(%rbx), %r8
	movq 40(%rbx), %r9
	movl $8, %eax                    // vector registers used, for a variadic target
	call *%r11
	leaq -16(%rbp), %rsp
	popq %rbx
	.cfi_restore %rbx
	popq %r15
	.cfi_restore %r15
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size ApplyQuorvelMethodStub, .-ApplyQuorvelMethodStub

// ============================================================================================
// QV_VCC_StackGrowStub: the frame size in rax; every argument register is kept. The check
// returns while the frame fits above the stack limit and raises StackOverflowError otherwise.
#define GROW_FRAME 0xC0
	FUNCTION QV_VCC_StackGrowStub
	.cfi_startproc
	PROLOGUE
	subq $GROW_FRAME, %rsp
	andq $-16, %rsp
	SAVE_ARGS -GROW_FRAME
	leaq 16(%rbp), %rdi              // the caller's stack pointer at its call
	movq %rax, %rsi
	call RuntimeStubs_StackGrow@PLT
	RETURN_LABEL unwindPCForStackGrowStub
	LOAD_ARGS -GROW_FRAME
	leave
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size QV_VCC_StackGrowStub, .-QV_VCC_StackGrowStub

// QV_VCC_HandleSafepoint: every register is kept (the flags, the general registers, and the
// x87/SSE/AVX/AVX-512 state through XSAVE, or FXSAVE where there is no XSAVE).
// Below rbp: rflags, then rax, rbx, rcx, rdx, rsi, rdi, r8 ... r15 (120 bytes); the save area
// below them, 64-byte aligned. rbx: the area's size (0: FXSAVE).
	FUNCTION QV_VCC_HandleSafepoint
	.cfi_startproc
	PROLOGUE
	pushfq
	pushq %rax
	pushq %rbx
	.cfi_offset %rbx, -40
	pushq %rcx
	pushq %rdx
	pushq %rsi
	pushq %rdi
	pushq %r8
	pushq %r9
	pushq %r10
	pushq %r11
	pushq %r12
	.cfi_offset %r12, -112
	pushq %r13
	.cfi_offset %r13, -120
	pushq %r14
	.cfi_offset %r14, -128
	pushq %r15
	.cfi_offset %r15, -136
	cld                              // C code runs with the direction flag clear
	movl RuntimeStubs_XsaveSize(%rip), %ebx
	testl %ebx, %ebx
	jz 1f
	subq %rbx, %rsp
	andq $-64, %rsp
	xorl %eax, %eax                  // the XSAVE header must start zeroed
	movq %rax, 512(%rsp)
	movq %rax, 520(%rsp)
	movq %rax, 528(%rsp)
	movq %rax, 536(%rsp)
	movq %rax, 544(%rsp)
	movq %rax, 552(%rsp)
	movq %rax, 560(%rsp)
	movq %rax, 568(%rsp)
	movl RuntimeStubs_XsaveMask(%rip), %eax
	movl RuntimeStubs_XsaveMask+4(%rip), %edx
	xsave64 (%rsp)
	jmp 2f
1:	subq $512, %rsp
	andq $-64, %rsp
	fxsave64 (%rsp)
2:	call RuntimeStubs_HandleSafepoint@PLT
	RETURN_LABEL unwindPCForSafepointHandlerStub
	testl %ebx, %ebx
	jz 3f
	movl RuntimeStubs_XsaveMask(%rip), %eax
	movl RuntimeStubs_XsaveMask+4(%rip), %edx
	xrstor64 (%rsp)
	jmp 4f
3:	fxrstor64 (%rsp)
4:	leaq -120(%rbp), %rsp
	popq %r15
	.cfi_restore %r15
	popq %r14
	.cfi_restore %r14
	popq %r13
	.cfi_restore %r13
	popq %r12
	.cfi_restore %r12
	popq %r11
	popq %r10
	popq %r9
	popq %r8
	popq %rdi
	popq %rsi
	popq %rdx
	popq %rcx
	popq %rbx
	.cfi_restore %rbx
	popq %rax
	popfq
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size QV_VCC_HandleSafepoint, .-QV_VCC_HandleSafepoint

// The personality routine's address for the landing pads above (one word per module).
	.hidden DW.ref.__gxx_personality_v0
	.weak DW.ref.__gxx_personality_v0
	.section .data.rel.local.DW.ref.__gxx_personality_v0,"awG",@progbits,DW.ref.__gxx_personality_v0,comdat
	.p2align 3
	.type DW.ref.__gxx_personality_v0, @object
	.size DW.ref.__gxx_personality_v0, 8
DW.ref.__gxx_personality_v0:
	.quad __gxx_personality_v0

#else

// No stub of this form on this target: the labels are distinct words no frame returns to.
	.section .rodata
	.p2align 2
	.globl unwindPCForN2CStub
	.hidden unwindPCForN2CStub
unwindPCForN2CStub:
	.long 0
	.globl unwindPCForC2NStub
	.hidden unwindPCForC2NStub
unwindPCForC2NStub:
	.long 0
	.globl unwindPCForStackGrowStub
	.hidden unwindPCForStackGrowStub
unwindPCForStackGrowStub:
	.long 0
	.globl unwindPCForSafepointHandlerStub
	.hidden unwindPCForSafepointHandlerStub
unwindPCForSafepointHandlerStub:
	.long 0

#endif

	.section .note.GNU-stack,"",%progbits
