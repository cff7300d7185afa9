// System-call enter and exit: the processor is detached on entry and taken back by one
// compare-and-swap on exit, which races with the monitor's hand-off.
#include "runtime/src/QVThread/src/syscall_impl.h"

#include "platform/scheduler/scheduler.h"
#include "runtime/src/QVThread/src/page_size.h"

// Lets a blocking call run without holding up a processor. QV_SyscallEnter unbinds the processor,
// remembers it in syscallProcessor and publishes PROCESSOR_SYSCALL; QV_SyscallExit tries to win it
// back through TakeBack and otherwise switches to QV_SyscallExit0. The processor's state word
// settles who owns it, so the fast exit touches the links between processor and OS thread only
// after winning the exchange.
QV_PAGE_SIZE_CONSTRUCTOR()

namespace {

void TraceExit(uint64_t id, bool running)
{
    QV_ScheduleTraceEvent(TRACE_EV_SYSCALL_EXIT, -1, nullptr, 1, id);
    if (running) {
        QV_ScheduleTraceEvent(TRACE_EV_THREAD_RUN, -1, nullptr, 1, id);
    }
}

// The fast exit: wins `processor` back from the monitor and binds it to `os` again.
bool TakeBack(QV_Thread* os, QV_Processor* processor, uint64_t id)
{
    if (os == nullptr || processor == nullptr) {
        return false;
    }
    uint32_t inSyscall = PROCESSOR_SYSCALL;
    // The plain load skips the exchange when the state has already moved on. The exchange still
    // decides, because the monitor may change the state between the two.
    if (processor->state.load(std::memory_order_relaxed) != PROCESSOR_SYSCALL ||
        !processor->state.compare_exchange_strong(inSyscall, PROCESSOR_RUNNING, std::memory_order_acq_rel)) {
        return false;
    }
    processor->thread.store(os, std::memory_order_relaxed);
    os->processor.store(processor, std::memory_order_relaxed);
    TraceExit(id, true);
    return true;
}

} // namespace

QV_SCHED_API void QV_SyscallEnter(void)
{
    QV_ThreadLocal* tls = QV_GGetTlsFunc();
    QV_QVThread* thread = tls->qvthread;
    if (thread == nullptr) {
        return;
    }
    QV_ScheduleTraceEvent(TRACE_EV_SYSCALL_ENTER, 10, nullptr, 0);
    QV_Thread* os = tls->thread;
    QV_Processor* processor = os != nullptr ? os->processor.load(std::memory_order_relaxed) : nullptr;
    if (processor == nullptr) {
        return;
    }
    thread->state.store(QVTHREAD_SYSCALL, std::memory_order_relaxed);
    processor->thread.store(nullptr, std::memory_order_relaxed);
    os->syscallProcessor = processor;
    os->processor.store(nullptr, std::memory_order_relaxed);
    // Published last: from here on the monitor may bind the processor to another OS thread.
    processor->state.store(PROCESSOR_SYSCALL, std::memory_order_release);
}

QV_SCHED_API void QV_SyscallExit(void)
{
    QV_ThreadLocal* tls = QV_GGetTlsFunc();
    QV_QVThread* thread = tls->qvthread;
    // An enter that found no processor returned before setting QVTHREAD_SYSCALL, so its matching
    // exit stops here too.
    if (thread == nullptr || thread->state.load(std::memory_order_relaxed) != QVTHREAD_SYSCALL) {
        return;
    }
    if (TakeBack(tls->thread, tls->thread->syscallProcessor, thread->id)) {
        thread->state.store(QVTHREAD_RUNNING, std::memory_order_relaxed);
        return;
    }
    QV_QVThreadMcall(QV_SyscallExit0, &tls->qvthread);
}

QV_SCHED_API bool QV_SyscallFastExit(QV_Processor* processor)
{
    QV_ThreadLocal* tls = QV_GGetTlsFunc();
    return TakeBack(tls->thread, processor, QV_QVThreadGetId(tls->qvthread));
}

QV_SCHED_API int QV_SyscallExit0(QV_QVThread* thread)
{
    QV_Thread* os = QV_GGetTlsFunc()->thread;
    QV_Schedule* schedule = thread->schedule;
    thread->state.store(QVTHREAD_READY);
    QV_Processor* processor = QV_ProcessorAlloc(schedule, 0);
    if (processor != nullptr) {
        processor->thread.store(os);
        os->processor.store(processor);
        // The thread is queued on the new processor rather than resumed here; QV_ProcessorSchedule
        // below picks what runs next.
        QV_ProcessorLocalWrite(thread, 0);
        TraceExit(thread->id, true);
    } else {
        TraceExit(thread->id, false);
        // Both links are cut before the thread is queued: once it is in the global queue, another
        // OS thread may take it and set them anew.
        os->qvthread.store(nullptr);
        thread->thread.store(nullptr);
        QV_ScheduleGlobalWrite(&thread, 1);
        QV_ThreadStop(schedule);
    }
    QV_ProcessorSchedule();
    return 0;
}
