#!/usr/bin/env python3
"""Markdown page of the socket benchmark: medians over the repetitions, our server beside the plain
loop for each kind, and which pairs fall short of the target, with their wake-ups."""
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pair_table import print_spread  # noqa: E402

KINDS = {0: "TCP", 1: "Unix-domain stream", 2: "UDP"}
TARGET = 0.8


def key_of(run_name):
    """('BM_Echo_Ours', 0, 1, 8) of BM_Echo_Ours/kind:0/threads:1/sockets:8/min_time:1.000/real_time."""
    side, kind, threads, sockets = run_name.split("/")[:4]
    return (side,) + tuple(int(part.split(":")[1]) for part in (kind, threads, sockets))


def main():
    path, repetitions = sys.argv[1], sys.argv[2]
    end_load = ", ".join("%.1f" % float(x) for x in sys.argv[3].split()) if len(sys.argv) > 3 else "not taken"
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for bm in (b for b in data["benchmarks"] if b.get("run_type") == "iteration"):
        runs.setdefault(key_of(bm["run_name"]), []).append(bm)

    def median(side, cell, field):
        return statistics.median(run[field] for run in runs[(side,) + cell])

    cells = [(kind, threads, sockets) for kind in KINDS for threads in (1, 4) for sockets in (1, 8, 64)]
    rows = []
    for cell in cells:
        ours = median("BM_Echo_Ours", cell, "msgs_per_s")
        peer = median("BM_Echo_Epoll", cell, "msgs_per_s")
        rows.append((cell, ours, peer, ours / peer, median("BM_Echo_Ours", cell, "wakeups_per_msg"),
                     median("BM_Echo_Ours", cell, "switches_per_msg"),
                     median("BM_Echo_Epoll", cell, "switches_per_msg")))

    context = data["context"]
    print("# Socket benchmark\n")
    print("Produced by `bench/sockets/run --write`: one program runs both servers, "
          f"{repetitions} repetitions interleaved at random; the figures are medians. Loopback echo of "
          "64-byte messages over TCP, Unix-domain stream (abstract names) and UDP sockets, one message in "
          "flight per socket, driven by one plain epoll client thread in the same process (a datagram "
          "client socket is connected to a server socket of its own). Ours: a user thread per socket "
          "receiving and sending through the kind's table (`recv`/`send` for the stream kinds, the "
          "`recvfrom`/`sendto` slots for UDP), on a schedule of 1 or 4 processors. Peer: a plain echo loop "
          "over the same kind on 1 or 4 OS threads, one edge-triggered epoll each, sockets dealt out in "
          "turn. Each pair runs the same kind, socket count and processors / threads.\n")
    print("Columns: *ours*, *peer*: messages echoed per second. *ours / peer*: the ratio of the two "
          "(target at least 0.8x). *ours wake-ups/msg*: parks of our server's user threads ended by a "
          "readying, per message (`Quorvel::Scheduler::ParkReadyCount`; the peer has no user threads). "
          "*switches/msg*: voluntary and involuntary context switches of the whole process (client "
          "included) per message, from getrusage.\n")
    print(f"Machine: {context['num_cpus']} cores, {context['mhz_per_cpu']} MHz; build RelWithDebInfo; "
          f"load average at the start {', '.join('%.1f' % x for x in context.get('load_avg', []))}, "
          f"at the end {end_load}. "
          "Shared machine: treat differences under ~15% as noise.\n")
    print("| kind | processors / threads | sockets | ours (msgs/s) | peer (msgs/s) | ours / peer | target | "
          "ours wake-ups/msg | ours switches/msg | peer switches/msg |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for (kind, threads, sockets), ours, peer, ratio, wakeups, ours_sw, peer_sw in rows:
        print(f"| {KINDS[kind]} | {threads} | {sockets} | {ours:,.0f} | {peer:,.0f} | {ratio:.2f}x | "
              f"at least {TARGET}x | {wakeups:.2f} | {ours_sw:.2f} | {peer_sw:.2f} |")

    print()
    spread = {}
    for cell in cells:
        kind, threads, sockets = cell
        for side, label in (("BM_Echo_Ours", "ours"), ("BM_Echo_Epoll", "peer")):
            spread[f"{KINDS[kind]} {threads}/{sockets} {label}"] = [
                run["msgs_per_s"] for run in runs[(side,) + cell]]
    print_spread(spread, repetitions, "messages per second; kind processors/sockets")
    print("With one socket each round trip waits for two kernel wake-ups, one on each side, so those "
          "pairs measure the machine's wake-up latency of the moment and move most from run to run.")

    short = [row for row in rows if row[3] < TARGET]
    tcp_single = median("BM_Echo_Epoll", (0, 1, 1), "msgs_per_s")
    tcp_many = median("BM_Echo_Ours", (0, 1, 64), "msgs_per_s")
    print("\n## Where ours falls short\n")
    if not short:
        print(f"Every pair reaches {TARGET}x in this run.")
        return
    listed = "; ".join(
        f"{KINDS[kind]} {threads}/{sockets} ({ratio:.2f}x: {wakeups:.2f} wake-ups and {ours_sw:.2f} switches "
        f"per message against the loop's {peer_sw:.2f})"
        for (kind, threads, sockets), _, _, ratio, wakeups, ours_sw, peer_sw in short)
    print(f"Short of {TARGET}x in this run (kind processors/sockets): {listed}. "
          "Every message costs our server about one wake-up: its user thread parks in the receive until "
          "the message's readiness readies it (fewer where a thread, running late on a busy machine, finds "
          "its next message already there). In the scheduler stand-in each user thread is an OS thread "
          "of its own, so that wake-up is an OS thread woken through its futex word or the poller's eventfd, "
          "and on one processor the processor itself passes from OS thread to OS thread, one socket after "
          "the other, each hand-over a kernel wake-up on the critical path. The plain loop takes every "
          "readiness of a wait at once and serves the sockets on the thread that is already running: its "
          "switches per message fall towards 0 as sockets are added, while ours stay at one or more. With "
          "one socket both sides pay the same two wake-ups per round trip (client and server); with 4 "
          "processors four hand-over chains run side by side, so the 4-processor pairs of 8 and 64 sockets "
          "come closer than the 1-processor ones. "
          f"What a wake-up costs depends on the machine's state: in this run a plain TCP round trip with its "
          f"two wake-ups took {1e6 / tcp_single:.0f} us (TCP 1/1, peer), and ours spent {1e6 / tcp_many:.0f} us "
          "per message on one processor with 64 sockets, where each message waits for one hand-over of the "
          "processor to its thread's OS thread. Closing the "
          "gap needs user threads that switch without the kernel, which this stand-in does not model.")


if __name__ == "__main__":
    main()
