// The mutator manager: creates, retires and destroys mutators and carries the synchronisation
// flag the runtime reads before a new mutator runs managed code. Test control: a call log.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/runtime/mutator.h"
#include "quorvel/line_capture.h"

namespace VorneRuntime {

enum class MutatorCallKind : uint8_t { Create, TransitToExit, Destroy };

struct MutatorCall {
    MutatorCallKind kind;
    const Mutator* mutator;
};

class MutatorCallLog;

class MutatorManager {
public:
    static MutatorManager& Instance();

    // A new mutator bound to the calling thread's thread-local data, which must have none.
    Mutator* CreateMutator();
    // The calling thread's mutator leaves for exit: it enters the safe region for good.
    void TransitMutatorToExit();
    // Unbinds the mutator from its thread and frees it; null does nothing.
    void DestroyMutator(Mutator* mutator);

    // Bit 0 of the flag byte: the manager synchronises the mutators (a new one starts suspended).
    static constexpr uint8_t FLAG_SYNCHRONIZING = 1;
    bool IsSynchronizing() const { return (flags.load() & FLAG_SYNCHRONIZING) != 0; }
    // Test control.
    void SetSynchronizingForTesting(bool on);

    std::atomic<uint8_t> flags{0};

private:
    friend class MutatorCallLog;
    MutatorManager() = default;
    Quorvel::CaptureChain<MutatorCall> calls;
};

// Test control: while alive, every manager call of every thread is kept here (innermost log).
class MutatorCallLog : public Quorvel::LineCapture<MutatorCall> {
public:
    MutatorCallLog() : LineCapture(MutatorManager::Instance().calls) {}
};

} // namespace VorneRuntime
