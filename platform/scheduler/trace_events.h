// The trace event ids of the user-thread scheduler (the stream keeps the low 8 bits) and the
// fixed stack ids that events carry as arguments.
#pragma once

enum QV_TraceEventType : int {
    TRACE_EV_BATCH = 1,
    TRACE_EV_FREQUENCY = 2,
    TRACE_EV_STACK = 3,
    TRACE_EV_STRING = 4,
    TRACE_EV_PROC_START = 0x105,
    TRACE_EV_PROC_STOP = 0x106,
    TRACE_EV_THREAD_CREATE = 0x107,
    TRACE_EV_THREAD_RUN = 0x108,
    TRACE_EV_THREAD_EXIT = 0x109, // recorded by the scheduler core
    TRACE_EV_THREAD_RESCHED = 0x10A,
    TRACE_EV_BLOCK_SLEEP = 0x10B, // park reason of QV_TimerSleep (scheduler core)
    TRACE_EV_BLOCK_TRACE_READER = 0x10C,
    TRACE_EV_THREAD_UNBLOCK = 0x10D,
    TRACE_EV_BLOCK_WAITQUEUE = 0x10E,
    TRACE_EV_BLOCK_NETPOLL = 0x10F,
    TRACE_EV_SYSCALL_ENTER = 0x110,
    TRACE_EV_SYSCALL_EXIT = 0x111,
};

enum QV_TraceFixedStack : int {
    TRACE_STACK_UNKNOWN = 1,          // "?"
    TRACE_STACK_QVTHREAD_EXIT = 2,    // "QV_QVThreadExit"
    TRACE_STACK_QVTHREAD_RESCHED = 3, // "QV_QVThreadResched"
    TRACE_STACK_SCHDPOLL_WAIT = 4,    // "QV_SchdpollWait"
    TRACE_STACK_SCHDPOLL_READY = 5,   // "QV_SchdpollReady"
    TRACE_STACK_QVTHREAD_READY = 6,   // "QV_QVThreadReady"
};
