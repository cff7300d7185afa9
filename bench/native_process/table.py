"""Medians and ratios of bench-native-process's JSON outputs as a Markdown table."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pair_table import print_pairs, print_spread  # noqa: E402

PAIRS = [
    # (what, ours, peer, unit, goal text, goal check on the time ratio ours / peer, or None)
    ("start and wait, streams given", "BM_StartAndWait_Quorvel/0", "BM_StartAndWait_PosixSpawn/0", "us",
     "time within 1.3x of the peer", lambda r: r <= 1.3),
    ("start and wait, three pipes", "BM_StartAndWaitWithPipes_Quorvel/0", "BM_StartAndWaitWithPipes_PosixSpawn/0",
     "us", "time within 1.3x of the peer", lambda r: r <= 1.3),
    ("start and wait, streams given, parent holding 256 MiB", "BM_StartAndWait_Quorvel/256",
     "BM_StartAndWait_PosixSpawn/256", "us", "(how the start grows with the parent)", None),
    ("100 MB of 80-byte lines", "BM_ReadLines_Readline", "BM_ReadLines_Getline", "ms",
     "throughput at least 0.5x the peer's", lambda r: 1 / r >= 0.5),
]


def main():
    files, repetitions = sys.argv[1:-1], sys.argv[-1]
    times = {}
    for path in files:
        for run in json.load(open(path))["benchmarks"]:
            if run.get("run_type") != "iteration":
                continue
            name = run["run_name"].replace("/real_time", "")
            times.setdefault(name, []).append(run["real_time"])
    print_pairs(times, PAIRS, "benchmark", "throughput ours / peer")
    print_spread(times, repetitions)


if __name__ == "__main__":
    main()
