"""Medians and ratios of bench-number-text's JSON output as a Markdown table."""
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pair_table import print_pairs, print_spread  # noqa: E402

PAIRS = [
    # (what, ours, peer, unit, goal text, goal check on the time ratio ours / peer, or None)
    ("float text to Float64", "BM_Strtod_Quorvel", "BM_Strtod_StrtodL", "ns", "time within 1.3x", lambda r: r <= 1.3),
    ("Stoi, success", "BM_Stoi_Quorvel", "BM_Stoi_Strtol", "ns", "time within 1.5x", lambda r: r <= 1.5),
    ("Stoi, success", "BM_Stoi_Quorvel", "BM_Stoi_FromChars", "ns", "time within 1.5x", lambda r: r <= 1.5),
    ("Stod, success", "BM_Stod_Quorvel", "BM_Stod_Strtod", "ns", "time within 1.5x", lambda r: r <= 1.5),
    # std::stod (so Stod) reads the process locale's decimal point; from_chars never does.
    ("Stod, success", "BM_Stod_Quorvel", "BM_Stod_FromChars", "ns", "(locale-blind peer, no goal)", None),
    ("Stoi, failure", "BM_StoiFailure_Quorvel", "BM_StoiFailure_StdStoi", "ns", "at least 20x faster",
     lambda r: 1 / r >= 20),
    ("width of a code point", "BM_CharWidth_LookupWidth", "BM_CharWidth_Wcwidth", "ns", "at least as fast",
     lambda r: r <= 1.0),
    ("width of a code point", "BM_CharWidth_LookupWidth", "BM_CharWidth_Utf8proc", "ns", "at least as fast",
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
    print_pairs(times, PAIRS, "what", "peer / ours (speed-up)")
    for name, rates in sorted(items.items()):
        print("- `%s`: %.2f ns per code point (median; %.0f M code points/s)" % (
            name, 1e9 / statistics.median(rates), statistics.median(rates) / 1e6))
    print()
    print_spread(times, repetitions, "ns")


if __name__ == "__main__":
    main()
