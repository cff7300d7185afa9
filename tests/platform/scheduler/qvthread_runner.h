// Test helper: runs closures on user threads of a schedule and waits for them from a plain
// OS thread.
#pragma once

#include <atomic>
#include <functional>
#include <latch>
#include <memory>

#include "platform/scheduler/scheduler.h"
#include "tests/support/spin_until.h"

namespace Quorvel::Scheduler::Testing {

inline QV_Schedule* NewSchedule(uint32_t processors)
{
    QV_ScheduleAttr attr{};
    attr.processorNum = processors;
    return QV_ScheduleNew(0, &attr);
}

// A closure started on its own user thread; Wait blocks until it has returned.
class QVThreadTask {
public:
    QVThreadTask(QV_Schedule* schedule, std::function<void()> body) : state_(std::make_shared<State>())
    {
        state_->body = std::move(body);
        auto* handed = new std::shared_ptr<State>(state_);
        thread_ = QV_QVThreadNew(schedule, nullptr, Entry, &handed, sizeof(handed), 0);
        if (thread_ == nullptr) {
            delete handed;
        }
    }
    QVThreadTask(const QVThreadTask&) = delete;
    QVThreadTask& operator=(const QVThreadTask&) = delete;
    ~QVThreadTask() { Wait(); }

    void Wait()
    {
        if (thread_ != nullptr) {
            state_->done.wait();
        }
    }
    QV_QVThread* Thread() const { return thread_; }

private:
    struct State {
        std::function<void()> body;
        std::latch done{1};
    };
    static void* Entry(void* arg)
    {
        std::shared_ptr<State>* handed = *static_cast<std::shared_ptr<State>**>(arg);
        std::shared_ptr<State> state = *handed;
        delete handed;
        state->body();
        state->done.count_down();
        return nullptr;
    }

    std::shared_ptr<State> state_;
    QV_QVThread* thread_ = nullptr;
};

using QvTest::SpinUntil;

// Deletes a schedule once every user thread on it has completely ended.
inline void DeleteWhenEnded(QV_Schedule* schedule)
{
    SpinUntil("every user thread of the schedule to end", [&] { return QV_ScheduleDelete(schedule) == 0; });
}

// Parks the calling user thread; `published` is set once it is parked (from the unlock callback).
inline void ParkPublishing(std::atomic<QV_QVThread*>* published)
{
    QV_QVThreadPark(
        [](void* arg, QV_QVThread* thread) {
            static_cast<std::atomic<QV_QVThread*>*>(arg)->store(thread);
            return 0;
        },
        TRACE_EV_BLOCK_WAITQUEUE, published);
}

} // namespace Quorvel::Scheduler::Testing
