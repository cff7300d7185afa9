// Test harness for the runtime's stubs, in assembly (stub_harness.S, x86-64): callers that load
// every register from a block and record what comes back, a target that records what arrives,
// and managed functions that follow the compiled-code conventions. Offsets are pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// A call through a stub that takes two pushed words (QV_VCC_N2CStub, QV_VCC_C2NStub).
struct HarnessCall {
    uint64_t integer[6];   // rdi, rsi, rdx, rcx, r8, r9
    uint64_t vector[8][2]; // xmm0-7
    uint64_t rax;
    uint64_t stackWordCount; // at most 8
    uint64_t stackWords[8];
    const void* target;      // the first pushed word
    const void* stub;        // what is called
    uint64_t calleeSaved[5]; // rbx, r12, r13, r14, r15 loaded before the call
    // Written after the call.
    uint64_t resultRax;
    uint64_t resultRdx;
    uint64_t resultXmm0[2];
    uint64_t resultXmm1[2];
    uint64_t calleeSavedAfter[5];
    uint64_t rbpBefore;
    uint64_t rbpAfter;
    uint64_t rspBefore; // before the two words were pushed
    uint64_t rspAfter;
};
static_assert(offsetof(HarnessCall, vector) == 0x30);
static_assert(offsetof(HarnessCall, rax) == 0xB0);
static_assert(offsetof(HarnessCall, stackWordCount) == 0xB8);
static_assert(offsetof(HarnessCall, stackWords) == 0xC0);
static_assert(offsetof(HarnessCall, target) == 0x100);
static_assert(offsetof(HarnessCall, stub) == 0x108);
static_assert(offsetof(HarnessCall, calleeSaved) == 0x110);
static_assert(offsetof(HarnessCall, resultRax) == 0x138);
static_assert(offsetof(HarnessCall, resultXmm0) == 0x148);
static_assert(offsetof(HarnessCall, calleeSavedAfter) == 0x168);
static_assert(offsetof(HarnessCall, rbpBefore) == 0x190);
static_assert(offsetof(HarnessCall, rspAfter) == 0x1A8);
void QvHarness_CallThroughStub(HarnessCall* call);

// What QvHarness_RecordTarget saw, and what it returns.
struct HarnessSeen {
    uint64_t integer[6];
    uint64_t vector[8][2];
    uint64_t rax;
    uint64_t rsp; // at entry (the return address on top)
    uint64_t r15;
    uint64_t stackWords[8]; // the words above the return address
};
static_assert(offsetof(HarnessSeen, vector) == 0x30);
static_assert(offsetof(HarnessSeen, rax) == 0xB0);
static_assert(offsetof(HarnessSeen, stackWords) == 0xC8);
struct HarnessResults {
    uint64_t rax;
    uint64_t rdx;
    uint64_t xmm0[2];
    uint64_t xmm1[2];
};
extern HarnessSeen QvHarness_seen;
extern HarnessResults QvHarness_results;
void QvHarness_RecordTarget();

// Every general register but rsp and rbp, the flags and the 16 vector registers (ymm with AVX,
// else xmm: the upper halves are then not touched).
struct RegisterFile {
    uint64_t gpr[16]; // rax, rbx, rcx, rdx, rsi, rdi, (rbp), (rsp), r8 ... r15
    uint64_t rflags;
    uint64_t unused;
    uint64_t vector[16][4];
};
static_assert(offsetof(RegisterFile, rflags) == 0x80);
static_assert(offsetof(RegisterFile, vector) == 0x90);
// Loads `in`, calls function, stores every register into `out`.
void QvHarness_CallWithRegisters(const RegisterFile* in, RegisterFile* out, const void* function, int withYmm);

// A managed function (frame pointer, stack check against r15's limit) that recurses `depth`
// times; each level's frame is 32 bytes.
void QvHarness_Recurse(uint64_t depth);

// One frame of a chain of managed functions: records its frame pointer and the return address
// of the call it makes, then, by kind, calls the next step's function (kind 0), a native
// function through QV_VCC_C2NStub (1) or a function directly (2), passing `argument`.
struct HarnessStep {
    uint64_t kind;
    const void* function;
    void* argument;
    void* fa;           // written
    const uint32_t* pc; // written
};
static_assert(sizeof(HarnessStep) == 40);
void QvHarness_Managed(HarnessStep* step);

// Managed code calling native code through QV_VCC_C2NStub with r15 = tld: function (argument).
uint64_t QvHarness_CallC2N(const void* function, void* argument, void* tld);

// Stores its frame pointer in QvHarness_faultFa and executes ud2 at QvHarness_faultPc; a
// SIGILL handler that steps over the two bytes lets it return.
void QvHarness_Fault();
extern const uint32_t QvHarness_faultPc[];
extern void* QvHarness_faultFa;

} // extern "C"
