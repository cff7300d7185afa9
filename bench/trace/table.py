#!/usr/bin/env python3
"""Tables of bench-trace's JSON output (medians): the trace beside the ring, drain and decode."""
import json
import os
import sys

markdown = "--markdown" in sys.argv
repetitions = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--repetitions=")), "?")
path = [a for a in sys.argv[1:] if not a.startswith("--")][0]
data = json.load(open(path))
medians = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}


def per_writer_ns(bench):
    return bench["threads"] * 1e9 / bench["items_per_second"]


rows = []
# "counted": processor buffers with counted writers (no process fence), beside the processor ring.
labels = {"processor": "processor buffer", "counted": "processor buffer, counted writers", "global": "global buffer"}
for where, ring_where in (("processor", "processor"), ("counted", "processor"), ("global", "global")):
    for args in (1, 2):
        for threads in (1, 8):
            key = "%s/%s/real_time/threads:%d"
            trace = medians.get(key % ("BM_TraceEvent%d" % args, where, threads))
            ring = medians.get(key % ("BM_RingEvent%d" % args, ring_where, threads))
            if not trace or not ring:
                continue
            t, r = per_writer_ns(trace), per_writer_ns(ring)
            bytes_per_event = trace.get("bytes_per_event")
            rows.append([
                "%s, %d argument%s" % (labels[where], args, "s" if args > 1 else ""), str(threads),
                "%.1f" % t, "%.1f" % r, "%.2fx" % (t / r),
                "%.2f" % bytes_per_event if bytes_per_event else "-", "%d" % ring["bytes_per_event"],
                "%.1f" % (trace["items_per_second"] / 1e6), "%.1f" % (ring["items_per_second"] / 1e6),
            ])
header = ["events", "writers", "trace ns/event/writer", "ring ns/event/writer", "trace / ring",
          "trace bytes/event", "ring bytes/event", "trace M events/s", "ring M events/s"]

other = []
drain = medians.get("BM_ReaderDrain/iterations:20/manual_time")
if drain:
    other.append(["reader drain (128 full buffers to /dev/null)", "%.0f MB/s" % drain["MB_per_s"]])
for name, label in (("BM_DecodeRecords", "decoder, records only"), ("BM_DecodeCheck", "decoder with --check")):
    bench = medians.get(name)
    if bench:
        other.append([label, "%.0f MB/s" % (bench["bytes_per_second"] / 1e6)])


def table(head, body):
    if not markdown:
        widths = [max(len(r[i]) for r in [head] + body) for i in range(len(head))]
        return "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)) for r in [head] + body)
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    return "\n".join(lines + ["| " + " | ".join(r) + " |" for r in body])


if markdown:
    context = data["context"]
    print("# Trace benchmark\n")
    print("Produced by `bench/trace/run --write`: medians of %s repetitions, run in random order so that "
          "the trace and the ring see the same machine load." % repetitions)
    print()
    print("`QV_ScheduleTraceEvent` at depth -1 into a processor's buffer (a benchmark thread whose scheduler "
          "records name a processor of its own) or into the global buffer (plain threads, under its lock), "
          "beside the limit: a memcpy of a fixed binary record of the same content (id, count, 64-bit tick "
          "counter, 64-bit arguments) into a 64 KiB ring handed off under a lock when full (per thread, or one "
          "ring under a lock for the global case). Arguments are small user-thread ids, as the scheduler's are. "
          "A reader user thread drains the full buffers to /dev/null meanwhile.\n")
    print("Machine: %d cores, %.0f MHz; build RelWithDebInfo; load average %s at the start. Shared machine: "
          "treat differences under ~15%% as noise.\n" % (context["num_cpus"], context["mhz_per_cpu"],
                                                       ", ".join("%.1f" % x for x in context.get("load_avg", []))))
    print("## Cost per event\n")
print(table(header, rows))
print()
if markdown:
    print("## Reader and decoder\n")
    print("The drain: 128 full buffers queued while the reader is held, then handed to it and written to "
          "/dev/null chunk by chunk. The decoder: a stream of 10^6 two-argument events written by the trace "
          "and collected by the reader.\n")
print(table(["measure", "speed"], other))
if markdown:
    print()
    print("## Reading\n")
    print("- Where a processor writer's time goes (perf, one writer, marking path): the tick counter read "
          "(rdtsc, slow on this virtual machine) takes about 40% of the writer's samples and is in both "
          "columns; the ring's remaining cost is the memcpy. The trace's own steps (buffer choice, room, "
          "time delta, LEB128 of the values) are about 25%, the hook call with its argument list and the "
          "thread record lookup about 8%.")
    print("- \"counted writers\" is the same path with the writer count raised and lowered by two atomic "
          "read-modify-writes per event, as where the process cannot fence (no membarrier, ThreadSanitizer "
          "builds). The default path marks the processor with plain stores and leaves the ordering to the "
          "stop's membarrier: about 5 ns less per event with one writer, more with eight (the atomic "
          "operations are full barriers that also stall the writer's other memory accesses).")
    print("- The writer count is kept in one cache line per processor shard: with a single shared counter, "
          "8 processor writers reached about 27 M events/s in all (a 1-writer rate of about 35 M/s), "
          "against about 250 M/s with the shards.")
    print("- On the global buffer every writer takes its lock, in both columns; with 8 writers both are "
          "bound by it.")
    print("- Bytes per event: the id, the count byte, a one-byte tick delta and one byte per small argument.")
