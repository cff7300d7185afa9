#!/usr/bin/env python3
"""Tables of bench-std-core-values: medians over rounds, std.core beside its peers."""
import json
import os
import statistics
import sys

KINDS = {0: "ASCII", 1: "mixed (Latin, CJK, emoji)", 2: "4-byte"}
SIZES = {4096: "4 KiB", 1048576: "1 MiB"}
HASH_SIZES = [3, 4, 8, 16, 17, 48, 49, 97, 1024, 1048576]


def main():
    args = sys.argv[1:]
    markdown = args and args[0] == "--markdown"
    out = args[-1]
    times, context = {}, None
    rounds = sorted(os.listdir(out))
    for name in rounds:
        data = json.load(open(os.path.join(out, name)))
        context = context or data["context"]
        for bm in data["benchmarks"]:
            ns = bm["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[bm.get("time_unit", "ns")]
            times.setdefault(bm["name"], []).append(ns)
    med = lambda name: statistics.median(times[name]) if name in times else float("nan")
    tables = []

    rows = []
    for arg, case in [(0, "one class"), (1, "two classes alternating")]:
        cached, lookup, plain = (med("%s/%d" % (b, arg)) / 1024 for b in
                                 ("BM_ProtocolCallCached", "BM_ProtocolCallRuntimeLookup", "BM_PlainIndirectCall"))
        rows.append([case, "%.2f ns" % cached, "%.2f ns" % lookup, "%.2f ns" % plain,
                     "%.2fx" % (cached / plain), "%.2fx" % (lookup / plain)])
    tables.append(("Interface call (Hashable.hashCode) per call",
                   ["receivers", "table cache", "runtime lookup", "plain indirect call", "cache / plain", "lookup / plain"], rows))

    rows = []
    for kind, kname in KINDS.items():
        for size, sname in SIZES.items():
            gbs = lambda b: size / med("%s/%d/%d" % (b, kind, size))
            ours, rune, dfa, mb = (gbs(b) for b in ("BM_CheckInvalid", "BM_PerRuneLoop", "BM_TableDfa", "BM_Mbrtowc"))
            best = max(rune, dfa, mb)
            rows.append(["%s, %s" % (kname, sname), "%.2f" % ours, "%.2f" % rune, "%.2f" % dfa, "%.2f" % mb,
                         "%.2fx" % (ours / best)])
    tables.append(("checkInvalid, GB/s (each first shown to find the same first fault)",
                   ["text", "checkInvalid", "per-rune loop", "table DFA", "mbrtowc", "vs fastest peer"], rows))

    rows = []
    for n in HASH_SIZES:
        ours, fnv, xxh = (med("%s/%d" % (b, n)) for b in ("BM_Wyhash", "BM_Fnv1a", "BM_Xxh3"))
        label = {1024: "1 KiB", 1048576: "1 MiB"}.get(n, "%d B" % n)
        fmt = lambda v: "%.1f us" % (v / 1e3) if v >= 1e4 else "%.2f ns" % v
        rows.append([label, fmt(ours), fmt(fnv), fmt(xxh), "%.2fx" % (fnv / ours), "%.2fx" % (xxh / ours),
                     "%.1f" % (n / ours)])
    tables.append(("wyhash (speed-ups: peer time / wyhash time)",
                   ["bytes", "wyhash", "FNV-1a", "XXH3_64bits", "vs FNV-1a", "vs XXH3", "wyhash GB/s"], rows))

    lines = []
    if markdown:
        lines += ["# std.core protocol calls, UTF-8 validation and wyhash", "",
                  "Produced by `bench/std_core/run --set values --write` (medians of %d rounds, one process per round)." % len(rounds), "",
                  "Machine: %d cores, %s MHz; build RelWithDebInfo. Shared machine: other jobs ran meanwhile, so "
                  "treat differences under ~15%% as noise." % (context["num_cpus"], context["mhz_per_cpu"]), ""]
    for title, header, body in tables:
        if markdown:
            lines += ["## " + title, "", "| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
            lines += ["| " + " | ".join(r) + " |" for r in body]
        else:
            lines.append(title)
            widths = [max(len(x) for x in col) for col in zip(header, *body)]
            lines += ["  ".join(x.ljust(w) for x, w in zip(r, widths)) for r in [header] + body]
        lines.append("")
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "values_notes.md")
    if markdown and os.path.exists(notes):
        lines.append(open(notes).read().rstrip())
    print("\n".join(lines))


if __name__ == "__main__":
    main()
