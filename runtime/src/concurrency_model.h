// The runtime's concurrency model: how it runs threads of managed code and reaches the roots they
// hold. QVThreadModel runs them as user threads of one schedule; Concurrency is the front the
// runtime keeps.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/scheduler/scheduler.h"

namespace VorneRuntime {

class Mutator;

// A slot that holds a reference (or null).
struct ObjectRef {
    void* object;
};
using RootVisitor = std::function<void(ObjectRef&)>;

using ConcurrencyParam = QV_ConcurrencyParam;
// The kind of schedule, the scheduler's: every type but 1 binds the creating thread.
using ScheduleType = uint32_t;

class ConcurrencyModel {
public:
    virtual ~ConcurrencyModel() = default;
    virtual void Init(ConcurrencyParam param, ScheduleType type) = 0;
    virtual void Fini() {}
    // Calls the visitor on every user thread's reference slots; an empty visitor throws
    // std::bad_function_call.
    virtual void VisitGCRoots(RootVisitor* visitor) = 0;
    virtual QV_Schedule* GetThreadScheduler() const = 0;
    virtual uint64_t GetReservedStackSize() const = 0;
    virtual bool GetStackGuardCheckFlag() const = 0;
    virtual uint32_t GetProcessorNum() const { return 1; }

    // The calling thread's mutator: a runtime thread's from its thread-local data, a user
    // thread's from the scheduler.
    static Mutator* GetMutator();
    static void SetMutator(Mutator* mutator);
};

} // namespace VorneRuntime
