#!/usr/bin/env python3
"""Table of a std.core benchmark set: the median over rounds of each benchmark, std.core beside its peer.
Usage: table.py [--set builder|exceptions] [--markdown] <directory of JSON rounds>
A round is <r>.json; <r>-<anything>.json are that round's runs of single benchmarks in processes of their own."""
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
# One run of 10^6 appends, the only one of its process: both heaps fresh.
FRESH = [(case + ", fresh process", "BM_FreshBuilderAppend/%d/iterations:1" % arg,
          "BM_FreshStringAppend/%d/iterations:1" % arg, "ms")
         for case, arg in [("append 1-byte String x 10^6", 1), ("append 8-byte String x 10^6", 8),
                           ("append 64-byte String x 10^6", 64), ("append Int64 x 10^6 (to_chars peer)", 0)]]
# The first touch of each page of a run's buffers, per growth row:
# (kind, argument of the fresh benchmarks, growth row, its fresh row, first touch (ours, peer) in the full run)
FIRST_TOUCH = [
    ("1-byte", 1, PAIRS[0], FRESH[0], ("BM_BuilderBufferFirstTouch/1/iterations:3",
                                       "BM_StringBufferFirstTouch/1/iterations:30")),
    ("8-byte", 8, PAIRS[1], FRESH[1], ("BM_BuilderBufferFirstTouch/8/iterations:1",
                                       "BM_StringBufferFirstTouch/8/iterations:10")),
    ("64-byte", 64, PAIRS[2], FRESH[2], ("BM_BuilderBufferFirstTouch/64/iterations:1",
                                         "BM_StringBufferFirstTouch/64/iterations:3")),
    ("Int64", 0, PAIRS[3], FRESH[3], ("BM_BuilderInt64BufferFirstTouch/iterations:3",
                                      "BM_StringBufferFirstTouch/0/iterations:10")),
]
FRESH_TOUCH = {kind: ("BM_FreshBuilderBufferFirstTouch/%d/iterations:1" % arg,
                      "BM_FreshStringBufferFirstTouch/%d/iterations:1" % arg) for kind, arg, _, _, _ in FIRST_TOUCH}
FIRST_TOUCH_ROWS = [("the buffers of 10^6 %s appends, first touch of each page" % kind, warm[0], warm[1], "ms")
                    for kind, _, _, _, warm in FIRST_TOUCH] + [
    ("the buffers of 10^6 %s appends, first touch of each page, fresh process" % kind, ours, peer, "ms")
    for kind, (ours, peer) in FRESH_TOUCH.items()]
DIAGNOSTICS = [
    ("append 1-byte String x 10^6, no growth", "BM_BuilderAppendStringReserved/1", "BM_StdStringAppendReserved/1", "ms"),
    ("append 8-byte String x 10^6, no growth", "BM_BuilderAppendStringReserved/8", "BM_StdStringAppendReserved/8", "ms"),
    ("append 64-byte String x 10^6, no growth", "BM_BuilderAppendStringReserved/64", "BM_StdStringAppendReserved/64", "ms"),
    ("append Int64 x 10^6, no growth", "BM_BuilderAppendInt64Reserved", "BM_ToCharsAppendReserved", "ms"),
    ("10^6 runtime copy calls of 1 byte", "BM_RuntimeCopyCall", None, "ms"),
    ("the buffers of 10^6 1-byte appends, allocated alone", "BM_BuilderBufferAllocations/1/iterations:30", None, "ms"),
    ("the buffers of 10^6 64-byte appends, allocated alone", "BM_BuilderBufferAllocations/64/iterations:3", None, "ms"),
] + FIRST_TOUCH_ROWS
EXCEPTION_PAIRS = [
    ("construct an IllegalStateException 32 frames deep (backtrace() peer)", "BM_ConstructException/iterations:20000",
     "BM_GlibcBacktrace/iterations:20000", "us"),
]
EXCEPTION_DIAGNOSTICS = [
    ("decode one frame of a trace taken 32 frames deep", "BM_DecodeFrame/iterations:20000", None, "us"),
]
# set: (title, pairs, diagnostics, notes file)
SETS = {
    "builder": ("std.core builder and array copies", PAIRS + FRESH, DIAGNOSTICS, "notes.md"),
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
    rounds = [name for name in os.listdir(out) if "-" not in name]
    for name in sorted(os.listdir(out)):
        data = json.load(open(os.path.join(out, name)))
        context = context or data["context"]
        if name in rounds:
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
                  "Produced by `bench/std_core/run --set %s --write` (medians of %d rounds, one process per round, and one per round for each \"fresh process\" row)." % (chosen, len(rounds)), "",
                  "Machine: %d cores, %s MHz; build RelWithDebInfo; the unit heap of the runtime stand-in. "
                  "Shared machine: other jobs ran meanwhile, so treat differences under ~15%% as noise." % (context["num_cpus"], context["mhz_per_cpu"]), ""]
        if loads:
            lines += ["Load average (1 minute) at the start of the rounds: %.1f to %.1f." % (min(loads), max(loads)), ""]
    header = ["case", "std.core", "peer", "std.core / peer", "buffers replaced (std.core / peer)"]
    rows = []
    for case, ours, peer, unit in pairs + diagnostics:
        a, b = med(ours), (med(peer) if peer else float("nan"))
        # A first touch is a part of its growth row, shown beside the row in the share table.
        compared = peer and (case, ours, peer, unit) not in FIRST_TOUCH_ROWS
        ratio = "%.2fx" % (a / b) if compared else ""
        repl = "%d / %d" % (counters[ours], counters[peer]) if compared and ours in counters and peer in counters else ""
        fmt = lambda v: "" if v != v else "%.2f %s" % (v / SCALE[unit], unit)
        rows.append([case, fmt(a), fmt(b), ratio, repl])
    tables = [(header, rows)]
    if chosen == "builder":
        # The share of each growth row that is the first touch of its buffers' pages.
        share = lambda touch, row: "%.0f%%" % (100 * med(touch) / med(row))
        head = ["growth row: first touch's share", "std.core", "peer", "std.core, fresh process", "peer, fresh process"]
        body = [[kind, share(warm[0], pair[1]), share(warm[1], pair[2]), share(FRESH_TOUCH[kind][0], fresh[1]),
                 share(FRESH_TOUCH[kind][1], fresh[2])] for kind, _, pair, fresh, warm in FIRST_TOUCH]
        tables.append((head, body))
    if markdown:
        for head, body in tables:
            lines.append("| " + " | ".join(head) + " |")
            lines.append("|" + "---|" * len(head))
            lines += ["| " + " | ".join(r) + " |" for r in body]
            lines.append("")
        lines.pop()
        notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), notes_file)
        if os.path.exists(notes):
            lines += ["", open(notes).read().rstrip()]
    else:
        for head, body in tables:
            widths = [max(len(x) for x in col) for col in zip(head, *body)]
            for r in [head] + body:
                lines.append("  ".join(x.ljust(w) for x, w in zip(r, widths)))
            lines.append("")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
