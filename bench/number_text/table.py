"""Medians and ratios of bench-number-text's JSON output as a Markdown table."""
import json
import statistics
import sys

PAIRS = [
    # (what, ours, peer, goal text, goal check on the time ratio ours / peer, or None)
    ("float text to Float64", "BM_Strtod_Quorvel", "BM_Strtod_StrtodL", "time within 1.3x", lambda r: r <= 1.3),
    ("Stoi, success", "BM_Stoi_Quorvel", "BM_Stoi_Strtol", "time within 1.5x", lambda r: r <= 1.5),
    ("Stoi, success", "BM_Stoi_Quorvel", "BM_Stoi_FromChars", "time within 1.5x", lambda r: r <= 1.5),
    ("Stod, success", "BM_Stod_Quorvel", "BM_Stod_Strtod", "time within 1.5x", lambda r: r <= 1.5),
    # std::stod (so Stod) reads the process locale's decimal point; from_chars never does.
    ("Stod, success", "BM_Stod_Quorvel", "BM_Stod_FromChars", "(locale-blind peer, no goal)", None),
    ("Stoi, failure", "BM_StoiFailure_Quorvel", "BM_StoiFailure_StdStoi", "at least 20x faster",
     lambda r: 1 / r >= 20),
    ("width of a code point", "BM_CharWidth_LookupWidth", "BM_CharWidth_Wcwidth", "at least as fast",
     lambda r: r <= 1.0),
    ("width of a code point", "BM_CharWidth_LookupWidth", "BM_CharWidth_Utf8proc", "at least as fast",
     lambda r: r <= 1.0),
]


def main():
    path, repetitions = sys.argv[1], sys.argv[2]
    times, items = {}, {}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        times.setdefault(run["run_name"], []).append(run["real_time"])
        if "items_per_second" in run:
            items.setdefault(run["run_name"], []).append(run["items_per_second"])
    print("| what | ours | peer | median ours | median peer | ours / peer (time) | peer / ours (speed-up) | goal | met |")
    print("|---|---|---|---|---|---|---|---|---|")
    for what, ours, peer, goal, check in PAIRS:
        a = statistics.median(times[ours])
        b = statistics.median(times[peer])
        ratio = a / b
        met = "" if check is None else ("yes" if check(ratio) else "no")
        print("| %s | `%s` | `%s` | %.1f ns | %.1f ns | %.2fx | %.2fx | %s | %s |" % (
            what, ours, peer, a, b, ratio, 1 / ratio, goal, met))
    print()
    for name, rates in sorted(items.items()):
        print("- `%s`: %.2f ns per code point (median; %.0f M code points/s)" % (
            name, 1e9 / statistics.median(rates), statistics.median(rates) / 1e6))
    print()
    print("Spread (min .. max of the %s repetitions, ns):" % repetitions)
    print()
    for name in sorted(times):
        values = times[name]
        print("- `%s`: %.1f .. %.1f" % (name, min(values), max(values)))


if __name__ == "__main__":
    main()
