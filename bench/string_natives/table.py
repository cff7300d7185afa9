"""Medians and ratios of bench-string-natives's JSON output as Markdown tables."""
import json
import statistics
import sys

SIZES = [(4096, "4 KiB"), (64 << 20, "64 MiB")]
MODES = [(0, "present"), (1, "absent"), (2, "adversarial"), (3, "periodic")]
LENGTHS = [2, 3, 4, 6, 8, 12, 16, 17, 24, 32, 48, 64]


def load(path):
    rates = {}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        rates.setdefault(run["run_name"], []).append(run["bytes_per_second"] / 1e9)
    return {name: statistics.median(values) for name, values in rates.items()}


def cell(rate):
    return "-" if rate is None else "%.2f" % rate


def strstr_table(rates):
    print("FastStrstr, GB/s (ratio: ours / memmem throughput; goal: at least 1x on random text, at least")
    print("0.5x on adversarial text, i.e. within 2x of memmem's time):")
    print()
    print("| text | needle | k | ours | ours SSE2 | memmem | string_view::find | Horspool | ours / memmem | met |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    worst = {}
    for size, size_text in SIZES:
        for mode, mode_text in MODES:
            lengths = LENGTHS + ([1000] if mode >= 2 else [])
            for k in lengths:
                args = "%d/%d/%d" % (size, k, mode)
                ours = rates.get("BM_Strstr_Ours/%s/0" % args)
                sse2 = rates.get("BM_Strstr_Ours/%s/1" % args)
                memmem = rates.get("BM_Strstr_Memmem/%s" % args)
                view = rates.get("BM_Strstr_StringViewFind/%s" % args)
                horspool = rates.get("BM_Strstr_Horspool/%s" % args)
                ratio = ours / memmem
                goal = 0.5 if mode >= 2 else 1.0
                key = "adversarial" if mode >= 2 else "random"
                worst[key] = min(worst.get(key, ratio), ratio)
                print("| %s | %s | %d | %s | %s | %s | %s | %s | %.2fx | %s |" % (
                    size_text, mode_text, k, cell(ours), cell(sse2), cell(memmem), cell(view), cell(horspool),
                    ratio, "yes" if ratio >= goal else "no"))
    print()
    print("Lowest ours / memmem: random text %.2fx, adversarial text %.2fx." % (worst["random"], worst["adversarial"]))
    print()
    print("Growth on adversarial and periodic text (ours, throughput at 64 MiB / at 4 KiB; 1x is linear):")
    print()
    print("| k | adversarial 4 KiB | 64 MiB | 64 MiB / 4 KiB | periodic 4 KiB | 64 MiB | 64 MiB / 4 KiB |")
    print("|---|---|---|---|---|---|---|")
    for k in LENGTHS + [1000]:
        cells = []
        for mode in [2, 3]:
            small = rates["BM_Strstr_Ours/4096/%d/%d/0" % (k, mode)]
            large = rates["BM_Strstr_Ours/%d/%d/%d/0" % (64 << 20, k, mode)]
            cells.append("%.2f | %.2f | %.2fx" % (small, large, large / small))
        print("| %d | %s |" % (k, " | ".join(cells)))


def scan_table(rates):
    print("Byte scans, GB/s (goal: ours / peer at least 0.9x; FastSize at least 0.5x memchr's rate):")
    print()
    print("| native | peer | bytes | ours | ours SSE2 | peer | ours / peer | met |")
    print("|---|---|---|---|---|---|---|---|")
    rows = [("IndexOfByte", "memchr", "BM_IndexOfByte_Memchr", 0.9),
            ("LastIndexOfByte", "memrchr", "BM_LastIndexOfByte_Memrchr", 0.9),
            ("CountOfByte", "std::count", "BM_CountOfByte_StdCount", 0.9),
            ("FastSize", "memchr", "BM_IndexOfByte_Memchr", 0.5)]
    for native, peer_text, peer, goal in rows:
        for size in [64, 4096, 64 << 20]:
            ours = rates["BM_%s_Ours/%d/0" % (native, size)]
            sse2 = rates["BM_%s_Ours/%d/1" % (native, size)]
            other = rates["%s/%d" % (peer, size)]
            ratio = ours / other
            print("| %s | %s | %d | %.2f | %.2f | %.2f | %.2fx | %s |" % (
                native, peer_text, size, ours, sse2, other, ratio, "yes" if ratio >= goal else "no"))


def rabin_karp_table(rates):
    print("Rabin-Karp (hash of the needle and search, absent needle) against memmem, GB/s, reported only:")
    print()
    print("| text | k | QV_CORE_RabinKarp | memmem | ratio |")
    print("|---|---|---|---|---|")
    for size, size_text in SIZES:
        for k in [8, 64]:
            ours = rates["BM_RabinKarp_Ours/%d/%d/1" % (size, k)]
            peer = rates["BM_RabinKarp_Memmem/%d/%d/1" % (size, k)]
            print("| %s | %d | %.2f | %.2f | %.2fx |" % (size_text, k, ours, peer, ours / peer))


def main():
    rates = load(sys.argv[1])
    strstr_table(rates)
    print()
    scan_table(rates)
    print()
    rabin_karp_table(rates)


if __name__ == "__main__":
    main()
