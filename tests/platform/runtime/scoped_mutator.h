// Test helper: a mutator bound to the calling thread for a scope (created and destroyed through
// the mutator manager).
#pragma once

#include "platform/runtime/mutator_manager.h"
#include "platform/runtime/thread_local_data.h"

namespace VorneRuntime::Testing {

class ScopedMutator {
public:
    explicit ScopedMutator(uint32_t state = MUTATOR_IN_SAFE_REGION)
        : mutator_(MutatorManager::Instance().CreateMutator())
    {
        mutator_->state.store(state);
    }
    ~ScopedMutator() { MutatorManager::Instance().DestroyMutator(mutator_); }
    ScopedMutator(const ScopedMutator&) = delete;
    ScopedMutator& operator=(const ScopedMutator&) = delete;

    Mutator* get() const { return mutator_; }
    Mutator* operator->() const { return mutator_; }

private:
    Mutator* mutator_;
};

} // namespace VorneRuntime::Testing
