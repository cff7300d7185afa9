// The runtime's thread-local data: one record per OS thread, read by three parties. Compiled code
// holds its address in the thread register (r15 on x86-64) and reads the words at 0x00, 0x08,
// 0x28 and 0x30; the runtime reads the second word as the thread's mutator; the scheduler core
// reads its own record (QV_ThreadLocal) in the words 0x10 to 0x27 once the record is registered
// as its thread-local hook (SchedulerRecord). The decisions: docs/runtime-stubs.md.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct QV_ThreadLocal;

namespace VorneRuntime {

class Mutator;

// An allocation buffer as compiled code bumps it.
struct AllocationBuffer {
    uintptr_t cursor;
    uintptr_t end;
};

struct ThreadLocalData {
    // 0x00: the address of the word that points to the thread's allocation buffer. The buffer
    // stays empty, so compiled code's fast path always calls QV_VCC_NewObject.
    AllocationBuffer** allocationBufferWord;
    // 0x08: the mutator, or null. Its first field is the GC phase word, so this is also the GC
    // phase word's address that compiled code reads here.
    Mutator* mutator;
    // 0x10-0x27: the scheduler core's record (current user thread, OS thread, schedule).
    void* schedulerWords[3];
    // 0x28: compiled code calls the stack check when the stack pointer is at or below it; 0
    // until the mutator's stack info is set (no check ever fires).
    uintptr_t stackLimit;
    // 0x30: non-zero asks compiled code to call QV_VCC_HandleSafepoint at its next poll.
    std::atomic<uint64_t> safepointRequest;
    // -1 together with a saved context status of 3 is a pending suspension.
    std::atomic<int64_t> suspensionMarker;

    // The runtime's own words.
    AllocationBuffer* allocationBufferPointer;
    AllocationBuffer allocationBuffer;
    uintptr_t stackLow;   // the OS stack's lowest usable byte, 0 until known
    uintptr_t stackHigh;  // one past its highest byte
    bool stackGrow;       // VRT_SetStackGrow's last value (stored only: stacks never grow)
    bool foreign;         // the thread got its mutator from VRT_NewForeignQVThread
    bool adoptedQVThread; // ... and became a user thread for the call
};

// Compiled code's offsets, on 64-bit targets (32-bit ARM code calls the runtime instead).
#if UINTPTR_MAX == UINT64_MAX
static_assert(offsetof(ThreadLocalData, allocationBufferWord) == 0x00);
static_assert(offsetof(ThreadLocalData, mutator) == 0x08);
static_assert(offsetof(ThreadLocalData, schedulerWords) == 0x10);
static_assert(offsetof(ThreadLocalData, stackLimit) == 0x28);
static_assert(offsetof(ThreadLocalData, safepointRequest) == 0x30);
#endif

// The bytes left below the stack limit: what raising a stack overflow may use.
inline constexpr uintptr_t kReservedStackBytes = 8192;

class ThreadLocal {
public:
    // The calling thread's record (never null).
    static ThreadLocalData* GetThreadLocalData();
    // The same record seen as the scheduler core's: the getter to register with
    // QV_ScheduleGetTlsHookRegister so that the scheduler shares the record.
    static QV_ThreadLocal* SchedulerRecord();
    // The calling thread's OS stack [low, high), read once per thread into its record.
    static void KnowStack(ThreadLocalData* data);
};

} // namespace VorneRuntime

// The calling thread's thread-local data. Every OS thread has one, so this is never null.
extern "C" VorneRuntime::ThreadLocalData* VRT_GetThreadLocalData();
