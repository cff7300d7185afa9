// The stub test harness (stub_harness.h), x86-64 System V, AT&T syntax. Every function keeps a
// frame pointer and has call-frame information, so exceptions pass through it.

#include "runtime/src/asm_function.inc"

// Saves rbx, r12-r15 below rbp (-8 .. -40).
.macro PUSH_CALLEE_SAVED
	pushq %rbx
	.cfi_offset %rbx, -24
	pushq %r12
	.cfi_offset %r12, -32
	pushq %r13
	.cfi_offset %r13, -40
	pushq %r14
	.cfi_offset %r14, -48
	pushq %r15
	.cfi_offset %r15, -56
.endm

.macro POP_CALLEE_SAVED_AND_RETURN
	leaq -40(%rbp), %rsp
	popq %r15
	popq %r14
	popq %r13
	popq %r12
	popq %rbx
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
.endm

// ---- QvHarness_CallThroughStub (HarnessCall* call)
	LOCAL_FUNCTION QvHarness_CallThroughStub
	.cfi_startproc
	PROLOGUE
	PUSH_CALLEE_SAVED
	pushq %rdi                       // -48: the block
	movq %rbp, 0x190(%rdi)
	movq 0xB8(%rdi), %rcx            // stack words, pushed highest first
	testq $1, %rcx
	jz 1f
	subq $8, %rsp                    // the native caller's own padding
1:	testq %rcx, %rcx
	jz 2f
	pushq 0xB8(%rdi,%rcx,8)          // word rcx - 1 (0xC0 + (rcx - 1) * 8)
	decq %rcx
	jmp 1b
2:	movq %rsp, 0x1A0(%rdi)
	pushq 0x100(%rdi)                // the target
	movq 0xB8(%rdi), %rcx
	shlq $3, %rcx
	pushq %rcx                       // its stack-argument bytes
	movq 0x110(%rdi), %rbx
	movq 0x118(%rdi), %r12
	movq 0x120(%rdi), %r13
	movq 0x128(%rdi), %r14
	movq 0x130(%rdi), %r15
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7
	movdqu 0x30+0x10*\n(%rdi), %xmm\n
	.endr
	movq 0x108(%rdi), %r11
	movq 0xB0(%rdi), %rax
	movq 0x08(%rdi), %rsi
	movq 0x10(%rdi), %rdx
	movq 0x18(%rdi), %rcx
	movq 0x20(%rdi), %r8
	movq 0x28(%rdi), %r9
	movq 0x00(%rdi), %rdi
	call *%r11
	movq %rsp, %r11
	movq -48(%rbp), %r10
	movq %r11, 0x1A8(%r10)
	movq %rbp, 0x198(%r10)
	movq %rax, 0x138(%r10)
	movq %rdx, 0x140(%r10)
	movdqu %xmm0, 0x148(%r10)
	movdqu %xmm1, 0x158(%r10)
	movq %rbx, 0x168(%r10)
	movq %r12, 0x170(%r10)
	movq %r13, 0x178(%r10)
	movq %r14, 0x180(%r10)
	movq %r15, 0x188(%r10)
	POP_CALLEE_SAVED_AND_RETURN
	.cfi_endproc
	.size QvHarness_CallThroughStub, .-QvHarness_CallThroughStub

// ---- QvHarness_RecordTarget: records the arriving registers and stack words, returns
// QvHarness_results. A leaf without a frame of its own.
	LOCAL_FUNCTION QvHarness_RecordTarget
	.cfi_startproc
	leaq QvHarness_seen(%rip), %r11
	movq %rdi, 0x00(%r11)
	movq %rsi, 0x08(%r11)
	movq %rdx, 0x10(%r11)
	movq %rcx, 0x18(%r11)
	movq %r8, 0x20(%r11)
	movq %r9, 0x28(%r11)
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7
	movdqu %xmm\n, 0x30+0x10*\n(%r11)
	.endr
	movq %rax, 0xB0(%r11)
	movq %rsp, 0xB8(%r11)
	movq %r15, 0xC0(%r11)
	xorl %ecx, %ecx
1:	movq 8(%rsp,%rcx,8), %rax
	movq %rax, 0xC8(%r11,%rcx,8)
	incq %rcx
	cmpq $8, %rcx
	jne 1b
	leaq QvHarness_results(%rip), %r11
	movq 0x00(%r11), %rax
	movq 0x08(%r11), %rdx
	movdqu 0x10(%r11), %xmm0
	movdqu 0x20(%r11), %xmm1
	ret
	.cfi_endproc
	.size QvHarness_RecordTarget, .-QvHarness_RecordTarget

// ---- QvHarness_CallWithRegisters (in, out, function, withYmm)
// Below rbp: -8 .. -40 the callee-saved registers, -48 in, -56 out, -64 function, -72 withYmm.
	LOCAL_FUNCTION QvHarness_CallWithRegisters
	.cfi_startproc
	PROLOGUE
	PUSH_CALLEE_SAVED
	pushq %rdi
	pushq %rsi
	pushq %rdx
	pushq %rcx
	subq $8, %rsp                    // 16-byte aligned at the call
	testl %ecx, %ecx
	jz 1f
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	vmovdqu 0x90+0x20*\n(%rdi), %ymm\n
	.endr
	jmp 2f
1:
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movdqu 0x90+0x20*\n(%rdi), %xmm\n
	.endr
2:	pushq 0x80(%rdi)
	popfq
	movq %rdi, %rax
	movq 0x08(%rax), %rbx
	movq 0x10(%rax), %rcx
	movq 0x18(%rax), %rdx
	movq 0x20(%rax), %rsi
	movq 0x28(%rax), %rdi
	movq 0x40(%rax), %r8
	movq 0x48(%rax), %r9
	movq 0x50(%rax), %r10
	movq 0x58(%rax), %r11
	movq 0x60(%rax), %r12
	movq 0x68(%rax), %r13
	movq 0x70(%rax), %r14
	movq 0x78(%rax), %r15
	movq 0x00(%rax), %rax
	call *-64(%rbp)
	pushfq
	cld                              // the caller's direction flag again
	pushq %rax
	movq -56(%rbp), %rax
	movq %rbx, 0x08(%rax)
	movq %rcx, 0x10(%rax)
	movq %rdx, 0x18(%rax)
	movq %rsi, 0x20(%rax)
	movq %rdi, 0x28(%rax)
	movq %rbp, 0x30(%rax)
	movq %r8, 0x40(%rax)
	movq %r9, 0x48(%rax)
	movq %r10, 0x50(%rax)
	movq %r11, 0x58(%rax)
	movq %r12, 0x60(%rax)
	movq %r13, 0x68(%rax)
	movq %r14, 0x70(%rax)
	movq %r15, 0x78(%rax)
	popq 0x00(%rax)
	popq 0x80(%rax)
	movq %rsp, 0x38(%rax)
	cmpl $0, -72(%rbp)
	je 3f
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	vmovdqu %ymm\n, 0x90+0x20*\n(%rax)
	.endr
	vzeroupper
	jmp 4f
3:
	.irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movdqu %xmm\n, 0x90+0x20*\n(%rax)
	.endr
4:	POP_CALLEE_SAVED_AND_RETURN
	.cfi_endproc
	.size QvHarness_CallWithRegisters, .-QvHarness_CallWithRegisters

// ---- QvHarness_Recurse (depth): a managed function as compiled code lays it out: frame
// pointer, frame marker at fp - 8, stack check against the limit at 0x28(%r15) with the frame
// size in rax. The frame is 32 bytes.
	LOCAL_FUNCTION QvHarness_Recurse
	.cfi_startproc
	PROLOGUE
	subq $16, %rsp
	leaq QvHarness_Recurse(%rip), %rax
	movq %rax, -8(%rbp)              // the frame marker
	cmpq 0x28(%r15), %rsp
	ja 1f
	movl $32, %eax
	call QV_VCC_StackGrowStub@PLT
1:	testq %rdi, %rdi
	jz 2f
	decq %rdi
	call QvHarness_Recurse
2:	leave
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size QvHarness_Recurse, .-QvHarness_Recurse

// ---- QvHarness_Managed (HarnessStep* step): rbx holds the step.
	LOCAL_FUNCTION QvHarness_Managed
	.cfi_startproc
	PROLOGUE
	pushq %rbx
	.cfi_offset %rbx, -24
	subq $8, %rsp
	movq %rdi, %rbx
	movq %rbp, 0x18(%rbx)
	movq 0x10(%rbx), %rdi            // the argument
	movq 0x00(%rbx), %rax
	cmpq $1, %rax
	je 1f
	cmpq $2, %rax
	je 2f
	leaq 3f(%rip), %rax              // kind 0: the next step
	movq %rax, 0x20(%rbx)
	leaq 40(%rbx), %rdi
	call *0x08(%rbx)
3:	jmp 9f
1:	leaq 4f(%rip), %rax              // kind 1: a native function through the C2N stub
	movq %rax, 0x20(%rbx)
	pushq 0x08(%rbx)
	pushq $0
	call QV_VCC_C2NStub@PLT
4:	jmp 9f
2:	leaq 5f(%rip), %rax              // kind 2: a direct call
	movq %rax, 0x20(%rbx)
	call *0x08(%rbx)
5:
9:	movq -8(%rbp), %rbx
	leave
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size QvHarness_Managed, .-QvHarness_Managed

// ---- QvHarness_CallC2N (function, argument, tld)
	LOCAL_FUNCTION QvHarness_CallC2N
	.cfi_startproc
	PROLOGUE
	pushq %r15
	.cfi_offset %r15, -24
	subq $8, %rsp
	movq %rdx, %r15
	pushq %rdi
	pushq $0
	movq %rsi, %rdi
	call QV_VCC_C2NStub@PLT
	movq -8(%rbp), %r15
	leave
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size QvHarness_CallC2N, .-QvHarness_CallC2N

// ---- QvHarness_Fault
	LOCAL_FUNCTION QvHarness_Fault
	.cfi_startproc
	PROLOGUE
	movq %rbp, QvHarness_faultFa(%rip)
	.globl QvHarness_faultPc
	.hidden QvHarness_faultPc
QvHarness_faultPc:
	ud2
	popq %rbp
	.cfi_def_cfa %rsp, 8
	ret
	.cfi_endproc
	.size QvHarness_Fault, .-QvHarness_Fault

	.bss
	.p2align 4
	.globl QvHarness_seen
	.hidden QvHarness_seen
QvHarness_seen:
	.zero 0x108
	.globl QvHarness_results
	.hidden QvHarness_results
QvHarness_results:
	.zero 0x30
	.globl QvHarness_faultFa
	.hidden QvHarness_faultFa
QvHarness_faultFa:
	.zero 8

	.section .note.GNU-stack,"",%progbits
