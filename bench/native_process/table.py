"""Medians and ratios of bench-native-process's JSON outputs as a Markdown table."""
import json
import statistics
import sys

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
    print("| benchmark | ours | peer | median ours | median peer | ours / peer (time) | throughput ours / peer | goal | met |")
    print("|---|---|---|---|---|---|---|---|---|")
    for what, ours, peer, unit, goal, check in PAIRS:
        a = statistics.median(times[ours])
        b = statistics.median(times[peer])
        ratio = a / b
        met = "" if check is None else ("yes" if check(ratio) else "no")
        print("| %s | `%s` | `%s` | %.1f %s | %.1f %s | %.2fx | %.2fx | %s | %s |" % (
            what, ours, peer, a, unit, b, unit, ratio, 1 / ratio, goal, met))
    print()
    print("Spread (min .. max of the %s repetitions):" % repetitions)
    print()
    for name in sorted(times):
        values = times[name]
        print("- `%s`: %.1f .. %.1f" % (name, min(values), max(values)))


if __name__ == "__main__":
    main()
