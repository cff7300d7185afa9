#!/usr/bin/env python3
"""Markdown table of the socket benchmark: medians over the repetitions, our server beside the plain loop."""
import json
import statistics
import sys


def key_of(run_name):
    """('BM_Echo_Ours', 1, 8) of BM_Echo_Ours/threads:1/connections:8/min_time:1.000/real_time."""
    side, threads, connections = run_name.split("/")[:3]
    return side, int(threads.split(":")[1]), int(connections.split(":")[1])


def main():
    path, repetitions = sys.argv[1], sys.argv[2]
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for bm in (b for b in data["benchmarks"] if b.get("run_type") == "iteration"):
        runs.setdefault(key_of(bm["run_name"]), []).append(bm)

    def median(side, threads, connections, field):
        return statistics.median(run[field] for run in runs[(side, threads, connections)])

    context = data["context"]
    print("# Socket benchmark\n")
    print("Produced by `bench/sockets/run --write`: one program runs both servers, "
          f"{repetitions} repetitions interleaved at random; the figures are medians. Loopback TCP echo of "
          "64-byte messages, one in flight per connection, driven by one plain epoll client thread in the same "
          "process. Ours: a user thread per connection receiving and sending through the TCP table, on a "
          "schedule of 1 or 4 processors. Peer: a plain echo loop on 1 or 4 OS threads, one epoll each "
          "(edge-triggered), connections dealt out in turn. Switches: voluntary and involuntary context "
          "switches of the whole process (client included) per message, from getrusage.\n")
    print(f"Machine: {context['num_cpus']} cores, {context['mhz_per_cpu']} MHz; build RelWithDebInfo; "
          f"load average at the start {', '.join('%.1f' % x for x in context.get('load_avg', []))}. "
          "Shared machine: treat differences under ~15% as noise.\n")
    print("| processors / threads | connections | ours (msgs/s) | peer (msgs/s) | ours / peer | target | "
          "ours switches/msg | peer switches/msg |")
    print("|---|---|---|---|---|---|---|---|")
    for threads in (1, 4):
        for connections in (1, 8, 64):
            a = median("BM_Echo_Ours", threads, connections, "msgs_per_s")
            b = median("BM_Echo_Epoll", threads, connections, "msgs_per_s")
            sa = median("BM_Echo_Ours", threads, connections, "switches_per_msg")
            sb = median("BM_Echo_Epoll", threads, connections, "switches_per_msg")
            print(f"| {threads} | {connections} | {a:,.0f} | {b:,.0f} | {a / b:.2f}x | at least 0.8x | "
                  f"{sa:.2f} | {sb:.2f} |")


if __name__ == "__main__":
    main()
