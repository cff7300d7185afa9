"""Markdown rows shared by the benchmark tables: medians of each benchmark and its peer with the
time ratio and the goal, then every benchmark's spread."""
import statistics


def print_pairs(times, pairs, first_column, speed_column):
    """pairs: (what, ours, peer, unit, goal text, check on the time ratio ours / peer, or None)."""
    print("| %s | ours | peer | median ours | median peer | ours / peer (time) | %s | goal | met |" % (
        first_column, speed_column))
    print("|---|---|---|---|---|---|---|---|---|")
    for what, ours, peer, unit, goal, check in pairs:
        a = statistics.median(times[ours])
        b = statistics.median(times[peer])
        ratio = a / b
        met = "" if check is None else ("yes" if check(ratio) else "no")
        print("| %s | `%s` | `%s` | %.1f %s | %.1f %s | %.2fx | %.2fx | %s | %s |" % (
            what, ours, peer, a, unit, b, unit, ratio, 1 / ratio, goal, met))
    print()


def print_spread(times, repetitions, unit=None):
    print("Spread (min .. max of the %s repetitions%s):" % (repetitions, ", " + unit if unit else ""))
    print()
    for name in sorted(times):
        values = times[name]
        print("- `%s`: %.1f .. %.1f" % (name, min(values), max(values)))
