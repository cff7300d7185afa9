#!/usr/bin/env python3
"""Table of the allocator benchmark results: median over rounds per benchmark and allocator."""
import json
import os
import statistics
import subprocess
import sys


def load(path):
    with open(path) as f:
        return json.load(f)


def main():
    args = sys.argv[1:]
    markdown = False
    if args and args[0] == "--markdown":
        markdown = True
        args = args[1:]
    out, backends = args[0], args[1:]
    times = {}   # name -> backend -> [ns per item]
    rates = {}   # name -> backend -> [items per second]
    order = []
    context = None
    for b in backends:
        for fname in sorted(os.listdir(out)):
            if not fname.startswith(b + ".") or "burst" in fname:
                continue
            data = load(os.path.join(out, fname))
            context = context or data["context"]
            for bm in data["benchmarks"]:
                name = bm["name"].replace("/real_time", "")
                if name not in order:
                    order.append(name)
                ips = bm.get("items_per_second")
                if ips:
                    rates.setdefault(name, {}).setdefault(b, []).append(ips)
                    times.setdefault(name, {}).setdefault(b, []).append(1e9 / ips)
    burst = {}
    for b in backends:
        path = os.path.join(out, b + ".burst.json")
        if os.path.exists(path):
            bm = load(path)["benchmarks"][0]
            burst[b] = (bm.get("peak_MiB", 0.0), bm.get("held_MiB", 0.0))

    def med(xs):
        return statistics.median(xs) if xs else float("nan")

    lines = []
    if markdown:
        cpu = subprocess.run(["sh", "-c", "lscpu | sed -n 's/^Model name: *//p'"], capture_output=True, text=True).stdout.strip()
        lines.append("# Allocator benchmark")
        lines.append("")
        lines.append("Produced by `bench/allocator/run --write` (medians of the interleaved rounds).")
        lines.append("")
        lines.append(f"Machine: {context['num_cpus']} cores ({cpu or 'unknown CPU'}), "
                     f"{context['mhz_per_cpu']} MHz; build RelWithDebInfo. Shared machine: other jobs ran meanwhile, "
                     "so treat differences under ~15% as noise.")
        lines.append("")
    hdr = ["benchmark (ns per alloc/free; Mixed/threads: ns per op per thread-summed rate)"] + backends + ["vorne/mimalloc", "glibc/vorne"]
    if markdown:
        lines.append("## Time per operation (ns, lower is better)")
        lines.append("")
        lines.append("Pair: one alloc + free of one size. Batch1000: 1000 allocs then 1000 frees (per block). "
                     "Mixed: a 4096-block working set, one free + one alloc of a mixed size per op (MixedSmall: 8..127 B, MixedLarge: 1..4 KiB); with N threads "
                     "the figure is 1 / (summed throughput). ProducerConsumer: one thread allocates, another frees.")
        lines.append("")
        lines.append("| " + " | ".join(["benchmark"] + backends + ["vorne / mimalloc", "glibc / vorne"]) + " |")
        lines.append("|" + "---|" * (len(backends) + 3))
    else:
        lines.append("  ".join(f"{h:>14}" for h in ["benchmark"] + backends + ["vorne/mi", "glibc/vorne"]))
    for name in order:
        row = {b: med(times.get(name, {}).get(b, [])) for b in backends}
        v = row.get("vorne", float("nan"))
        mi = row.get("mimalloc", float("nan"))
        gl = row.get("glibc", float("nan"))
        cells = [f"{row[b]:.2f}" for b in backends] + [f"{v / mi:.2f}x", f"{gl / v:.2f}x"]
        if markdown:
            lines.append("| " + " | ".join([name] + cells) + " |")
        else:
            lines.append("  ".join(f"{c:>14}" for c in [name[:28]] + cells))
    # Scaling of the working sets: summed throughput at N threads over 1 thread.
    families = [f for f in ("BM_Mixed", "BM_MixedSmall", "BM_MixedLarge") if f + "/threads:1" in order]
    if families:
        if markdown:
            lines.append("")
            lines.append("## Working sets: throughput at N threads relative to 1 thread (higher is better)")
            lines.append("")
            lines.append("| benchmark | threads | " + " | ".join(backends) + " |")
            lines.append("|" + "---|" * (len(backends) + 2))
        else:
            lines.append("")
            lines.append("scaling (throughput / 1-thread throughput)")
        for family in families:
            base = {b: med(rates.get(family + "/threads:1", {}).get(b, [])) for b in backends}
            for n in [x for x in order if x.startswith(family + "/threads:")]:
                cells = [f"{med(rates.get(n, {}).get(b, [])) / base[b]:.2f}" for b in backends]
                threads = n.split(":")[1]
                if markdown:
                    lines.append(f"| {family} | {threads} | " + " | ".join(cells) + " |")
                else:
                    lines.append("  ".join(f"{c:>14}" for c in [family, threads] + cells))
    if burst:
        if markdown:
            lines.append("")
            lines.append("## Memory after a burst (MiB resident above the start)")
            lines.append("")
            lines.append("256 MiB of mixed blocks allocated, touched, and all freed again, in a fresh process.")
            lines.append("")
            lines.append("| | " + " | ".join(backends) + " |")
            lines.append("|" + "---|" * (len(backends) + 1))
            lines.append("| peak | " + " | ".join(f"{burst.get(b, (0, 0))[0]:.0f}" for b in backends) + " |")
            lines.append("| held after freeing all | " + " | ".join(f"{burst.get(b, (0, 0))[1]:.0f}" for b in backends) + " |")
        else:
            lines.append("")
            lines.append("burst (MiB): " + ", ".join(f"{b} peak {p:.0f} held {h:.0f}" for b, (p, h) in burst.items()))
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notes.md")
    if markdown and os.path.exists(notes):
        with open(notes) as f:
            lines.append("")
            lines.append(f.read().rstrip())
    print("\n".join(lines))


if __name__ == "__main__":
    main()
