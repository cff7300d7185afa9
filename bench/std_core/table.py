#!/usr/bin/env python3
"""Table of a std.core benchmark set: the median over rounds of each benchmark, std.core beside its peer.
Usage: table.py [--set builder|exceptions] [--markdown] <directory of JSON rounds>"""
import json
import os
import statistics
import sys

# (case, std.core benchmark, peer benchmark, unit of the printed figures)
PAIRS = [
    ("append 1-byte String x 10^6", "BM_BuilderAppendString/1/iterations:30", "BM_StdStringAppend/1/iterations:30", "ms"),
    ("append 8-byte String x 10^6", "BM_BuilderAppendString/8/iterations:10", "BM_StdStringAppend/8/iterations:10", "ms"),
    ("append 64-byte String x 10^6", "BM_BuilderAppendString/64/iterations:3", "BM_StdStringAppend/64/iterations:3", "ms"),
    ("append Int64 x 10^6 (to_chars peer)", "BM_BuilderAppendInt64/iterations:10", "BM_ToCharsAppend/iterations:10", "ms"),
    ("clone 4 KiB of Int64", "BM_ArrayClone/512/iterations:20000", "BM_NewStorageMemcpy/512/iterations:20000", "us"),
    ("clone 1 MiB of Int64", "BM_ArrayClone/131072/iterations:150", "BM_NewStorageMemcpy/131072/iterations:150", "us"),
    ("copyTo 4 KiB of Int64", "BM_ArrayCopyTo/512", "BM_Memcpy/512", "us"),
    ("copyTo 1 MiB of Int64", "BM_ArrayCopyTo/131072", "BM_Memcpy/131072", "us"),
]
DIAGNOSTICS = [
    ("append 1-byte String x 10^6, no growth", "BM_BuilderAppendStringReserved/1", "BM_StdStringAppendReserved/1", "ms"),
    ("append 8-byte String x 10^6, no growth", "BM_BuilderAppendStringReserved/8", "BM_StdStringAppendReserved/8", "ms"),
    ("append 64-byte String x 10^6, no growth", "BM_BuilderAppendStringReserved/64", "BM_StdStringAppendReserved/64", "ms"),
    ("append Int64 x 10^6, no growth", "BM_BuilderAppendInt64Reserved", "BM_ToCharsAppendReserved", "ms"),
    ("10^6 runtime copy calls of 1 byte", "BM_RuntimeCopyCall", None, "ms"),
    ("the buffers of 10^6 1-byte appends, allocated alone", "BM_BuilderBufferAllocations/1/iterations:30", None, "ms"),
    ("the buffers of 10^6 64-byte appends, allocated alone", "BM_BuilderBufferAllocations/64/iterations:3", None, "ms"),
    ("the buffers of 10^6 64-byte appends, first touch of each page", "BM_BuilderBufferFirstTouch/64/iterations:1", None,
     "ms"),
    ("the buffers of 10^6 Int64 appends, first touch of each page", "BM_BuilderInt64BufferFirstTouch/iterations:3",
     None, "ms"),
]
EXCEPTION_PAIRS = [
    ("construct an IllegalStateException 32 frames deep (backtrace() peer)", "BM_ConstructException/iterations:20000",
     "BM_GlibcBacktrace/iterations:20000", "us"),
]
EXCEPTION_DIAGNOSTICS = [
    ("decode one frame of a trace taken 32 frames deep", "BM_DecodeFrame/iterations:20000", None, "us"),
]
# set: (title, pairs, diagnostics, notes file)
SETS = {
    "builder": ("std.core builder and array copies", PAIRS, DIAGNOSTICS, "notes.md"),
    "exceptions": ("std.core exception construction and trace decoding", EXCEPTION_PAIRS, EXCEPTION_DIAGNOSTICS,
                   "notes-exceptions.md"),
}
SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6}


def main():
    args = sys.argv[1:]
    chosen = "builder"
    if args[:1] == ["--set"]:
        chosen, args = args[1], args[2:]
    title, pairs, diagnostics, notes_file = SETS[chosen]
    markdown = args and args[0] == "--markdown"
    out = args[-1]
    times, counters, context, loads = {}, {}, None, []
    for name in sorted(os.listdir(out)):
        data = json.load(open(os.path.join(out, name)))
        context = context or data["context"]
        loads += data["context"].get("load_avg", [])[:1]
        for bm in data["benchmarks"]:
            ns = bm["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[bm.get("time_unit", "ns")]
            times.setdefault(bm["name"], []).append(ns)
            if "replacements" in bm:
                counters[bm["name"]] = int(bm["replacements"])
    med = lambda name: statistics.median(times[name]) if name in times else float("nan")
    lines = []
    if markdown:
        lines += ["# " + title, "",
                  "Produced by `bench/std_core/run --set %s --write` (medians of %d rounds, one process per round)." % (chosen, len(os.listdir(out))), "",
                  "Machine: %d cores, %s MHz; build RelWithDebInfo; the unit heap of the runtime stand-in. "
                  "Shared machine: other jobs ran meanwhile, so treat differences under ~15%% as noise." % (context["num_cpus"], context["mhz_per_cpu"]), ""]
        if loads:
            lines += ["Load average (1 minute) at the start of the rounds: %.1f to %.1f." % (min(loads), max(loads)), ""]
    header = ["case", "std.core", "peer", "std.core / peer", "buffers replaced (std.core / peer)"]
    rows = []
    for case, ours, peer, unit in pairs + diagnostics:
        a, b = med(ours), (med(peer) if peer else float("nan"))
        ratio = "%.2fx" % (a / b) if peer else ""
        repl = "%d / %d" % (counters[ours], counters[peer]) if peer and ours in counters and peer in counters else ""
        fmt = lambda v: "" if v != v else "%.2f %s" % (v / SCALE[unit], unit)
        rows.append([case, fmt(a), fmt(b), ratio, repl])
    if markdown:
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|" + "---|" * len(header))
        lines += ["| " + " | ".join(r) + " |" for r in rows]
        notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), notes_file)
        if os.path.exists(notes):
            lines += ["", open(notes).read().rstrip()]
    else:
        widths = [max(len(x) for x in col) for col in zip(header, *rows)]
        for r in [header] + rows:
            lines.append("  ".join(x.ljust(w) for x, w in zip(r, widths)))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
