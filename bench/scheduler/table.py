#!/usr/bin/env python3
"""Markdown table of the scheduler benchmark: medians over the repetitions, ours beside the peer."""
import json
import os
import statistics
import sys

# measure, our benchmark, the peer's, figure (field, label), target of ours / peer
ROWS = [
    ("wake-up latency", "BM_WakeUp_UserThreadInSchdpollWait", "BM_WakeUp_OsThreadInEpollWait", "p50_us", "p50 (us)",
     "at most 1.25x"),
    ("wake-up latency", "BM_WakeUp_UserThreadInSchdpollWait", "BM_WakeUp_OsThreadInEpollWait", "p99_us", "p99 (us)", "-"),
    ("wake-up latency, relayed by the monitor", "BM_WakeUp_UserThreadRelayedByTheMonitor",
     "BM_WakeUp_OsThreadInEpollWait", "p50_us", "p50 (us)", "-"),
    ("wake-up latency, relayed by the monitor", "BM_WakeUp_UserThreadRelayedByTheMonitor",
     "BM_WakeUp_OsThreadInEpollWait", "p99_us", "p99 (us)", "-"),
    ("read of one byte from /dev/zero", "BM_ReadOneByte_QV_SyscallRead", "BM_ReadOneByte_read", "real_time",
     "time per call (ns)", "at most 1.2x"),
    ("park/wake round trip, two user threads on wait queues vs two OS threads on a futex",
     "BM_RoundTrip_WaitqueueUserThreads", "BM_RoundTrip_FutexOsThreads", "real_time", "round trip (ns)",
     "at most 1.3x"),
    ("the same round trip without a parked poller", "BM_RoundTrip_WaitqueueUserThreadsNoParkedPoller",
     "BM_RoundTrip_FutexOsThreads", "real_time", "round trip (ns)", "-"),
    ("wake all of 1000 waiters, WakeAll vs a condition variable's broadcast", "BM_WakeAll_Waitqueue1000",
     "BM_WakeAll_CondBroadcast1000", "real_time", "time per call (ns)", "-"),
]


def main():
    path, repetitions = sys.argv[1], sys.argv[2]
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for bm in data["benchmarks"]:
        if bm.get("run_type") != "iteration":
            continue
        name = bm["run_name"].split("/")[0]
        runs.setdefault(name, []).append(bm)

    def median(name, field):
        return statistics.median(run[field] for run in runs[name])

    context = data["context"]
    print("# Scheduler benchmark\n")
    print("Produced by `bench/scheduler/run --write`: one program runs both sides, "
          f"{repetitions} repetitions interleaved at random; the figures are medians. Wake-up: an eventfd write until the "
          "waiter runs again (the user thread parked in `QV_SchdpollWait` on a two-processor schedule, "
          "against an OS thread blocked in `epoll_wait`), 20000 writes per repetition, each after the "
          "waiter has blocked for 50 us; relayed: the same with parked polling off (a test control), so "
          "that the monitor's netpoll wait takes the readiness and wakes the parked thread. Read: one byte from /dev/zero on user thread 1, bracketed "
          "against plain `read`. Round trip: a turn handed back and forth, each side parked on its own wait queue "
          "(user threads of the same schedule) or waiting on one futex word (OS threads), 200000 per repetition; "
          "without a parked poller: parked polling off, so no parked side waits in the schedule's netpoll "
          "(granted through the wake-up eventfd) rather than on its futex word. "
          "Wake all: the WakeAll call alone (or `notify_all`), each time with all 1000 waiters parked again.\n")
    print(f"Machine: {context['num_cpus']} cores, {context['mhz_per_cpu']} MHz; build RelWithDebInfo; "
          f"load average at the start {', '.join('%.1f' % x for x in context.get('load_avg', []))}. "
          "Shared machine: treat differences under ~15% as noise.\n")
    print("| measure | figure | ours | peer | ours / peer | target |")
    print("|---|---|---|---|---|---|")
    for title, ours, peer, field, label, target in ROWS:
        a, b = median(ours, field), median(peer, field)
        print(f"| {title} | {label} | {a:.2f} | {b:.2f} | {a / b:.2f}x | {target} |")


if __name__ == "__main__":
    main()
