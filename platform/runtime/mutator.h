// The mutator: the runtime's record of a thread that runs managed code. Its state word and its
// suspension flags are shared with the collector and the scheduler and change only by atomic
// exchange, OR and AND; everything else belongs to the thread itself. Contract:
// docs/runtime-standin.md ("Mutators and thread-local data").
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/src/unwind_context.h"

namespace VorneRuntime {

struct ThreadLocalData;

// Values of the state word.
inline constexpr uint32_t MUTATOR_RUNNING_MANAGED = 0x03020100;
inline constexpr uint32_t MUTATOR_IN_SAFE_REGION = 0x17161514;

// Suspension flags of the stand-in's own requests (others may be OR-ed in by anyone).
inline constexpr uint32_t SUSPENSION_SYNCHRONIZE = 2;  // set when the manager synchronises
inline constexpr uint32_t SUSPENSION_NATIVE_CHECK = 4; // the scheduler's check of a native thread

// An object the exception machinery keeps while an exception is in flight; the mutator destroys
// the remaining ones through this base when the in-flight state is cleared.
class ExceptionHelper {
public:
    virtual ~ExceptionHelper() = default;
};

class Mutator {
public:
    // The calling thread's mutator (its thread-local data's second word), or null.
    static Mutator* GetMutator();

    void SetManagedContext(bool on) { managedContext = on; }
    bool InManagedContext() const { return managedContext; }
    // Answers the suspension flags seen now: the test hook (if any) runs, then they are cleared
    // by an atomic AND. This stand-in has no collector that stops threads, so that is all.
    void HandleSuspensionRequest();
    // Binds the mutator to the calling thread's stack: the OS stack's bounds, and the stack
    // limit kReservedStackBytes above its low end in the thread-local data.
    void InitStackInfo(ThreadLocalData* data);

    // Test control: a function HandleSuspensionRequest calls first (null: none).
    using SuspensionHook = void (*)(Mutator* mutator, uint32_t flags);
    static void SetSuspensionHookForTesting(SuspensionHook hook);
    // How often HandleSuspensionRequest ran on this mutator.
    uint64_t SuspensionsHandled() const { return suspensionsHandled.load(); }

    // First: the GC phase word compiled code reads through the thread block's word at 0x08. Its
    // value is the mutator's state byte, the collection phase it has joined.
    std::atomic<uint64_t> gcPhase{0};
    std::atomic<uint32_t> state{MUTATOR_IN_SAFE_REGION};
    std::atomic<uint32_t> suspensionFlags{0};
    UnwindContext unwindContext;
    void* stackBaseFa = nullptr; // the outermost frame of managed code on this stack
    void* pendingException = nullptr;
    uintptr_t exceptionMarker = 0; // non-zero: a pending exception's warning is not logged
    // The exception-in-flight state.
    bool exceptionInFlight = false;
    uint32_t exceptionDepth = 0;
    void* exceptionWord = nullptr;
    std::vector<ExceptionHelper*> exceptionHelpers; // owned
    void* exceptionLandingWord = nullptr;
    ThreadLocalData* threadLocalData = nullptr; // the thread it is bound to
    uintptr_t stackLow = 0;
    uintptr_t stackHigh = 0;

    Mutator() = default;
    Mutator(const Mutator&) = delete;
    Mutator& operator=(const Mutator&) = delete;
    ~Mutator();

private:
    bool managedContext = false;
    std::atomic<uint64_t> suspensionsHandled{0};
};

} // namespace VorneRuntime
