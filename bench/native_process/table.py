"""Medians and ratios of bench-native-process's JSON output as a Markdown table."""
import json
import statistics
import sys

PAIRS = [
    # (what, ours, peer, unit, goal text, goal check on ours/peer of the median times)
    ("start and wait, streams given", "BM_StartAndWait_Quorvel", "BM_StartAndWait_PosixSpawn", "us",
     "time within 1.3x of the peer", lambda r: r <= 1.3),
    ("start and wait, three pipes", "BM_StartAndWaitWithPipes_Quorvel", "BM_StartAndWaitWithPipes_PosixSpawn", "us",
     "time within 1.3x of the peer", lambda r: r <= 1.3),
    ("100 MB of 80-byte lines", "BM_ReadLines_Readline", "BM_ReadLines_Getline", "ms",
     "throughput at least 0.5x the peer's", lambda r: 1 / r >= 0.5),
]

def main():
    data = json.load(open(sys.argv[1]))
    times = {}
    for run in data["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        name = run["run_name"].split("/")[0]
        times.setdefault(name, []).append(run["real_time"])
    print("| benchmark | ours | peer | median ours (%s) | median peer | ours / peer (time) | throughput ours / peer | goal | met |" % "unit")
    print("|---|---|---|---|---|---|---|---|---|")
    for what, ours, peer, unit, goal, check in PAIRS:
        a = statistics.median(times[ours])
        b = statistics.median(times[peer])
        ratio = a / b
        print("| %s | `%s` | `%s` | %.1f %s | %.1f %s | %.2fx | %.2fx | %s | %s |" % (
            what, ours, peer, a, unit, b, unit, ratio, 1 / ratio, goal, "yes" if check(ratio) else "no"))
    print()
    print("Spread (min..max of the %s repetitions):" % sys.argv[2])
    print()
    for name in sorted(times):
        values = times[name]
        print("- `%s`: %.1f .. %.1f" % (name, min(values), max(values)))

if __name__ == "__main__":
    main()
