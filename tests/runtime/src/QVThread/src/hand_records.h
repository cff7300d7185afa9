// Test helpers: scheduler records built by hand (a schedule with its locks and optional
// processors, the calling thread's current schedule, the manager's default schedule and list)
// and the lines a call logs.
#pragma once

#include <memory>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/netpoll.h"
#include "runtime/src/QVThread/src/schdpoll.h"

namespace Quorvel::Scheduler::Testing {

// A schedule record the pieces can use: locks, `processors` idle processors, no run queue.
class HandSchedule {
public:
    explicit HandSchedule(uint32_t processors = 0)
    {
        pthread_mutex_init(&record.mutex, nullptr);
        pthread_mutex_init(&record.poolMutex, nullptr);
        pthread_spin_init(&record.freeLock, PTHREAD_PROCESS_PRIVATE);
        record.poolList = {&record.poolList, &record.poolList};
        for (uint32_t i = 0; i < processors; ++i) {
            auto processor = std::make_unique<QV_Processor>();
            processor->id = 1000 + i;
            processor->schedule = &record;
            pthread_spin_init(&processor->poolLock, PTHREAD_PROCESS_PRIVATE);
            processor->poolList = {&processor->poolList, &processor->poolList};
            array_.push_back(processor.get());
            owned_.push_back(std::move(processor));
        }
        record.processorNum = processors;
        record.processors = array_.data();
    }
    ~HandSchedule()
    {
        SchdpollFreeList(&record);
        QV_NetpollExit(record.netpoll);
        for (QV_Processor* processor : array_) {
            pthread_spin_destroy(&processor->poolLock);
        }
        pthread_spin_destroy(&record.freeLock);
        pthread_mutex_destroy(&record.poolMutex);
        pthread_mutex_destroy(&record.mutex);
    }
    HandSchedule(const HandSchedule&) = delete;
    HandSchedule& operator=(const HandSchedule&) = delete;

    QV_Schedule* operator->() { return &record; }
    QV_Schedule* get() { return &record; }

    QV_Schedule record{};

private:
    std::vector<std::unique_ptr<QV_Processor>> owned_;
    std::vector<QV_Processor*> array_;
};

// The calling thread's current schedule while alive.
class ScopedCurrentSchedule {
public:
    explicit ScopedCurrentSchedule(QV_Schedule* schedule) : previous_(QV_GGetTlsFunc()->schedule)
    {
        QV_GGetTlsFunc()->schedule = schedule;
    }
    ~ScopedCurrentSchedule() { QV_GGetTlsFunc()->schedule = previous_; }
    ScopedCurrentSchedule(const ScopedCurrentSchedule&) = delete;
    ScopedCurrentSchedule& operator=(const ScopedCurrentSchedule&) = delete;

private:
    QV_Schedule* previous_;
};

// Hand-built schedules as the manager's list (the first one the default) while alive; the
// process must have no schedule of its own meanwhile.
class ScopedManagerSchedules {
public:
    explicit ScopedManagerSchedules(std::vector<QV_Schedule*> schedules)
    {
        for (size_t i = 0; i + 1 < schedules.size(); ++i) {
            schedules[i]->next = schedules[i + 1];
        }
        QV_GScheduleManager.scheduleHead = schedules.empty() ? nullptr : schedules[0];
        QV_GScheduleManager.defaultSchedule = QV_GScheduleManager.scheduleHead;
    }
    ~ScopedManagerSchedules()
    {
        QV_GScheduleManager.scheduleHead = nullptr;
        QV_GScheduleManager.defaultSchedule = nullptr;
    }
    ScopedManagerSchedules(const ScopedManagerSchedules&) = delete;
    ScopedManagerSchedules& operator=(const ScopedManagerSchedules&) = delete;
};

// The lines `call` logs.
template <typename Call>
std::vector<LogLine> Logged(Call call)
{
    LogCapture capture;
    call();
    return capture.Lines();
}

} // namespace Quorvel::Scheduler::Testing
