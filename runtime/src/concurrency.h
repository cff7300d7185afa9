// The runtime's front of its concurrency model: owns one QVThreadModel and forwards to it.
#pragma once

#include "runtime/src/qvthread_model.h"

namespace VorneRuntime {

class Concurrency : public ConcurrencyModel {
public:
    Concurrency() = default;
    Concurrency(const Concurrency&) = delete;
    Concurrency& operator=(const Concurrency&) = delete;
    ~Concurrency() override;

    // Makes the model (a failed allocation is fatal) and initialises it.
    void Init(ConcurrencyParam param, ScheduleType type) override;
    void VisitGCRoots(RootVisitor* visitor) override { concurrencyModel->VisitGCRoots(visitor); }
    QV_Schedule* GetThreadScheduler() const override { return concurrencyModel->GetThreadScheduler(); }
    uint64_t GetReservedStackSize() const override { return concurrencyModel->GetReservedStackSize(); }
    bool GetStackGuardCheckFlag() const override { return concurrencyModel->GetStackGuardCheckFlag(); }
    uint32_t GetProcessorNum() const override { return processorNum; }

private:
    QVThreadModel* concurrencyModel = nullptr;
    uint32_t processorNum = 0;
};

} // namespace VorneRuntime
