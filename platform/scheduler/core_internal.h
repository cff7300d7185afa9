// Internals of the scheduler core shared by its files: the run queue of a schedule, processor
// hand-over, the OS-thread wake-up word, the schedule's poller and the monitor's start and stop.
#pragma once

#include <deque>
#include <mutex>

#include "platform/scheduler/scheduler.h"

// Run queues of one schedule and its idle processors, under one leaf lock: no callback, log
// line or other lock is taken while it is held.
struct RunQueue {
    std::mutex lock;
    std::deque<QV_QVThread*> global;
    QV_Processor* idleHead = nullptr;
    std::atomic<uint32_t> live{0}; // user threads not yet completely ended
    // The wake-up descriptor of the schedule's poller (an eventfd registered in the netpoll by
    // the first poller).
    int wakeFd = -1;
    std::atomic<PollDesc*> wakeDesc{nullptr};
};

namespace Quorvel::Scheduler {

// The calling OS thread's scheduler record.
inline QV_ThreadLocal* Tls()
{
    return QV_GGetTlsFunc();
}

// Wake-up word of an OS thread: Grant after binding a processor to it, WaitGrant to sleep
// until that has happened, WaitGrantFor to sleep at most `ns` without taking the grant.
void Grant(QV_Thread* host);
void WaitGrant(QV_Thread* host);
void WaitGrantFor(QV_Thread* host, long ns);

// A parker's wait for its grant. The schedule's poller (the first parker to claim the role)
// blocks in the netpoll meanwhile and makes runnable what it readies; the others sleep.
void WaitGrantPolling(QV_Thread* host, QV_Schedule* schedule);
// Test control: with parked polling off, parkers only sleep and the monitor relays readiness.
void SetParkedPolling(bool on);
// Breaks the poller's netpoll wait (an eventfd write; the descriptor is never closed).
void Kick(int wakeFd);
// Wake-up descriptors of schedules: taken at creation, given back (drained) at deletion.
int TakeWakeFd();
void ReturnWakeFd(QV_Schedule* schedule);
// The poll function: the registered hook, or QV_SchdpollAcquire.
QV_SchedulePollFunc PollFunction();

// Takes the next runnable thread for `processor` (next slot, local queue, global queue).
QV_QVThread* PickLocked(QV_Processor* processor);
// Binds `processor` to `thread` (state 2); the caller grants the thread's OS thread after unlocking.
void BindLocked(QV_Processor* processor, QV_QVThread* thread);
void PushIdleLocked(QV_Processor* processor);
QV_Processor* PopIdleLocked(QV_Schedule* schedule);
void PushGlobalLocked(QV_Schedule* schedule, QV_QVThread* thread);

// Hands `processor` (no longer used by its OS thread) to the next runnable thread, with `poll`
// polling the netpoll first when there is none; idles it when nothing is runnable. True when
// the processor went idle.
bool ReleaseProcessor(QV_Processor* processor, bool poll = true);
// One poll of the schedule's netpoll without waiting; the threads it readies become runnable.
void IdlePoll(QV_Schedule* schedule);
// Gives a ready thread (state 1) an idle processor, or queues it.
void MakeRunnable(QV_QVThread* thread);

// Records the run event and clears the preempt word of a thread that got a processor.
void Resumed(QV_QVThread* thread);

// Turns the calling OS thread into user thread 1 on `schedule` (once per process).
void BindBootThread(QV_Schedule* schedule);

// The monitor runs on the default schedule: started when a schedule becomes the default one,
// stopped and joined when that schedule is deleted. Test control: SetMonitorAutoStart(false)
// leaves it off for schedules created afterwards.
void MonitorFollowDefault();
void MonitorStop(QV_Schedule* schedule);
void SetMonitorAutoStart(bool on);

// The live user threads.
void RegisterLive(QV_QVThread* thread);
void UnregisterLive(QV_QVThread* thread);
uint64_t NextThreadId();

} // namespace Quorvel::Scheduler
