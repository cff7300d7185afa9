#!/usr/bin/env python3
"""Table of the heap benchmark: medians over rounds and repetitions, per size and thread count."""
import json
import os
import statistics
import subprocess
import sys


def main():
    args = sys.argv[1:]
    markdown = args and args[0] == "--markdown"
    out = args[-1]
    rates = {}  # (fn, size, threads) -> [items per second and thread]
    context = None
    for name in sorted(os.listdir(out)):
        fn, size, threads, _ = name.split(".", 3)
        with open(os.path.join(out, name)) as f:
            data = json.load(f)
        context = context or data["context"]
        for bm in data["benchmarks"]:
            if bm.get("run_type") != "iteration":
                continue
            rates.setdefault((fn, int(size), int(threads)), []).append(bm["items_per_second"] / int(threads))

    def ns(fn, size, threads):
        return 1e9 / statistics.median(rates[(fn, size, threads)])

    rows = []
    for size in (32, 256):
        for threads in (1, 8):
            heap, calloc = ns("NewObject", size, threads), ns("Calloc", size, threads)
            rows.append((size, threads, heap, calloc, heap / calloc))
    scaling = []
    for size in (32, 256):
        keep = [ns(fn, size, 1) / ns(fn, size, 8) for fn in ("NewObject", "Calloc")]
        scaling.append((size, keep[0], keep[1]))

    lines = []
    if markdown:
        cpu = subprocess.run(["sh", "-c", "lscpu | sed -n 's/^Model name: *//p'"], capture_output=True,
                             text=True).stdout.strip()
        lines += ["# Heap benchmark", "",
                  "Produced by `bench/heap/run --write`: `QV_VCC_NewObject` against glibc `calloc` of the same size, "
                  "each case in a process of its own, the two side by side in every round; medians over the rounds "
                  "and repetitions. Nothing is freed on either side, so both hand out fresh memory (page faults "
                  "included); every calloc'd block gets the header word the heap writes.", "",
                  f"Machine: {context['num_cpus']} cores ({cpu or 'unknown CPU'}), {context['mhz_per_cpu']} MHz; "
                  "build RelWithDebInfo. Shared machine: other jobs ran meanwhile, so treat differences under ~15% "
                  "as noise.", "",
                  "## Time per object and thread (ns, lower is better)", ""]
    lines += ["| size | threads | NewObject | calloc | NewObject / calloc |", "|---|---|---|---|---|"]
    lines += [f"| {s} B | {t} | {h:.2f} | {c:.2f} | {r:.2f}x |" for s, t, h, c, r in rows]
    lines += ["", "## Rate per thread at 8 threads relative to 1 thread (higher is better)", "",
              "| size | NewObject | calloc |", "|---|---|---|"]
    lines += [f"| {s} B | {h:.2f} | {c:.2f} |" for s, h, c in scaling]
    if markdown:
        load = os.getloadavg()[0]
        lines += ["", f"Load average when the table was written: {load:.1f}.", "",
                  "Reading: the heap's own work per object is a thread-local bump and the header store; the "
                  "rest is the first touch of fresh pages, about one fault per 4 KiB, which both sides pay. "
                  "Each thread takes its fresh units from a 2 MiB group of its own, so threads do not fault "
                  "into one page-table page at once."]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
