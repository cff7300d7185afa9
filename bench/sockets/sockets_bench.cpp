// Loopback echo of 64-byte messages over TCP, Unix-domain stream and UDP sockets, one message in
// flight per socket, 1, 8 and 64 sockets, driven by one plain epoll client thread: our server (a
// user thread per socket, through the kind's table) on 1 and 4 processors, beside a plain epoll
// echo loop over the same kind on 1 and 4 OS threads (one epoll each). Counters: messages per
// second; the context switches of the whole process per message (getrusage); the park/ready
// pairs of user threads per message (the scheduler's wake-ups).
#include <benchmark/benchmark.h>

#include "bench/sockets/echo_client.h"
#include "bench/sockets/epoll_server.h"
#include "bench/sockets/our_server.h"

namespace {

using SocketsBench::Kind;

Kind KindOf(const benchmark::State& state)
{
    return static_cast<Kind>(state.range(0));
}

void BM_Echo_Ours(benchmark::State& state)
{
    SocketsBench::OurServer server(KindOf(state), static_cast<uint32_t>(state.range(1)),
                                   static_cast<int>(state.range(2)));
    SocketsBench::Drive(state, KindOf(state), server.Endpoints(), static_cast<int>(state.range(2)));
}

void BM_Echo_Epoll(benchmark::State& state)
{
    SocketsBench::EpollServer server(KindOf(state), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    SocketsBench::Drive(state, KindOf(state), server.Endpoints(), static_cast<int>(state.range(2)));
}

// kind: 0 TCP, 1 Unix-domain stream, 2 UDP (Kind).
void Pairs(benchmark::internal::Benchmark* bm)
{
    bm->ArgNames({"kind", "threads", "sockets"});
    for (Kind kind : {Kind::Tcp, Kind::Unix, Kind::Udp}) {
        for (int threads : {1, 4}) {
            for (int sockets : {1, 8, 64}) {
                bm->Args({static_cast<int64_t>(kind), threads, sockets});
            }
        }
    }
    bm->UseRealTime()->MinTime(1.0);
}

BENCHMARK(BM_Echo_Ours)->Apply(Pairs);
BENCHMARK(BM_Echo_Epoll)->Apply(Pairs);

} // namespace

BENCHMARK_MAIN();
