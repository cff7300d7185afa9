// Managed threads as user threads of one schedule: Init starts the schedule and plugs the
// runtime's mutator hooks, key and log into the scheduler.
#pragma once

#include "runtime/src/concurrency_model.h"

namespace VorneRuntime {

class QVThreadModel : public ConcurrencyModel {
public:
    // The reserved size of user threads' stacks the scheduler is given.
    static constexpr uint64_t SCHEDULER_RESERVED_STACK = 8192;

    ~QVThreadModel() override = default;
    void Init(ConcurrencyParam param, ScheduleType type) override;
    void VisitGCRoots(RootVisitor* visitor) override;
    QV_Schedule* GetThreadScheduler() const override { return threadScheduler; }
    uint64_t GetReservedStackSize() const override { return reservedStackSize; }
    bool GetStackGuardCheckFlag() const override { return stackGuardCheckFlag; }

private:
    QV_Schedule* threadScheduler = nullptr;
    uint64_t reservedStackSize = 0;
    bool stackGuardCheckFlag = false;
};

} // namespace VorneRuntime
