// Loopback TCP echo, 64-byte messages, one in flight per connection, 1, 8 and 64 connections,
// driven by one plain epoll client thread: our server (a user thread per connection, through
// the TCP table) on 1 and 4 processors, beside a plain epoll echo loop on 1 and 4 OS threads
// (one epoll each). Counters: messages per second, and the context switches of the whole
// process per message (getrusage), which counts the wake-ups a message costs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/scheduler/scheduler.h"
#include "platform/scheduler/sockets/sock_layer.h"
#include "runtime/src/QVThread/src/aio/tcpsock/src/tcpsock_common.h"

namespace {

constexpr uint32_t kSize = 64;
constexpr int kBatch = 2000; // messages per timed batch

sockaddr_in LoopbackAny()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void NoDelay(int fd)
{
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The client: N blocking-connected sockets made non-blocking, one epoll, one message in flight each.
class Client {
public:
    Client(const sockaddr_in& server, int connections) : epfd_(epoll_create1(EPOLL_CLOEXEC)), received_(connections)
    {
        for (int i = 0; i < connections; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
                std::abort();
            }
            NoDelay(fd);
            fds_.push_back(fd);
            epoll_event event{EPOLLIN, {}};
            event.data.u32 = static_cast<uint32_t>(i);
            epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &event);
        }
        std::memset(message_, 'm', sizeof message_);
    }
    ~Client()
    {
        for (int fd : fds_) {
            close(fd);
        }
        close(epfd_);
    }

    void Start()
    {
        for (size_t i = 0; i < fds_.size(); ++i) {
            Send(static_cast<int>(i));
        }
    }

    // Runs until `count` more messages have come back complete.
    void Echo(int count)
    {
        epoll_event events[64];
        while (count > 0) {
            int n = epoll_wait(epfd_, events, 64, -1);
            for (int e = 0; e < n; ++e) {
                int i = static_cast<int>(events[e].data.u32);
                char buffer[kSize];
                ssize_t got = recv(fds_[i], buffer, kSize - received_[i], MSG_DONTWAIT);
                if (got <= 0) {
                    continue;
                }
                received_[i] += static_cast<uint32_t>(got);
                if (received_[i] == kSize) {
                    received_[i] = 0;
                    --count;
                    Send(i);
                }
            }
        }
    }

private:
    void Send(int i)
    {
        if (send(fds_[i], message_, kSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kSize)) {
            std::abort();
        }
    }
    int epfd_;
    std::vector<int> fds_;
    std::vector<uint32_t> received_;
    char message_[kSize];
};

long Switches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

void Drive(benchmark::State& state, const sockaddr_in& server, int connections)
{
    Client client(server, connections);
    client.Start();
    client.Echo(connections); // warm: every connection served once
    long before = Switches();
    int64_t messages = 0;
    while (state.KeepRunningBatch(kBatch)) {
        client.Echo(kBatch);
        messages += kBatch;
    }
    long after = Switches();
    state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    state.counters["switches_per_msg"] = static_cast<double>(after - before) / static_cast<double>(messages);
}

// --- the plain epoll echo loop: the acceptor hands connection i to loop i % threads.
class EpollServer {
public:
    EpollServer(int threads, int connections) : connections_(connections)
    {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address_ = LoopbackAny();
        bind(listen_, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
        socklen_t length = sizeof address_;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address_), &length);
        listen(listen_, 128);
        for (int t = 0; t < threads; ++t) {
            loops_.push_back(epoll_create1(EPOLL_CLOEXEC));
        }
        acceptor_ = std::thread([this] { Accept(); });
        for (int epfd : loops_) {
            threads_.emplace_back([this, epfd] { Loop(epfd); });
        }
    }
    ~EpollServer()
    {
        acceptor_.join();
        stop_.store(true);
        for (std::thread& thread : threads_) {
            thread.join();
        }
        for (int epfd : loops_) {
            close(epfd);
        }
        for (int fd : accepted_) {
            close(fd);
        }
        close(listen_);
    }
    const sockaddr_in& Address() const { return address_; }

private:
    void Accept()
    {
        for (int i = 0; i < connections_; ++i) {
            int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            NoDelay(fd);
            accepted_.push_back(fd);
            epoll_event event{EPOLLIN | EPOLLET, {}};
            event.data.fd = fd;
            epoll_ctl(loops_[static_cast<size_t>(i) % loops_.size()], EPOLL_CTL_ADD, fd, &event);
        }
    }
    void Loop(int epfd)
    {
        epoll_event events[64];
        while (!stop_.load(std::memory_order_relaxed)) {
            int n = epoll_wait(epfd, events, 64, 10);
            for (int e = 0; e < n; ++e) {
                char buffer[4 * kSize];
                ssize_t got;
                while ((got = recv(events[e].data.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                    send(events[e].data.fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
        }
    }
    int connections_;
    int listen_ = -1;
    sockaddr_in address_{};
    std::vector<int> loops_;
    std::vector<int> accepted_;
    std::thread acceptor_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
};

// --- ours: a schedule per processor count, kept for the program; a user thread per connection.
QV_Schedule* ScheduleOf(uint32_t processors)
{
    static QV_Schedule* schedules[8] = {};
    if (schedules[processors] == nullptr) {
        QV_ScheduleAttr attr{};
        attr.processorNum = processors;
        schedules[processors] = QV_ScheduleNew(0, &attr);
    }
    return schedules[processors];
}

const SockCommHooks& Tcp()
{
    if (Quorvel::Scheduler::SockCommHooksOf(NET_TYPE_TCP) == nullptr) {
        QV_VRT_TcpsockInit(); // names the TCP object for the static archive
    }
    return *Quorvel::Scheduler::SockCommHooksOf(NET_TYPE_TCP);
}

// Server threads not yet ended: a run waits for its own before the next one starts.
std::atomic<int> liveServers{0};

void* ServeConnection(void* arg)
{
    int fd = *static_cast<int*>(arg);
    NoDelay(fd);
    char buffer[4 * kSize];
    for (;;) {
        int error = 0;
        int got = Tcp().recv(fd, buffer, sizeof buffer, 0, &error, SOCK_TIMEOUT_NONE);
        if (got <= 0) {
            break;
        }
        for (int sent = 0; sent < got;) {
            int n = Tcp().send(fd, buffer + sent, static_cast<uint32_t>(got - sent), 0, &error, SOCK_TIMEOUT_NONE);
            if (n <= 0) {
                got = -1;
                break;
            }
            sent += n;
        }
        if (got < 0) {
            break;
        }
    }
    Tcp().close(fd);
    liveServers.fetch_sub(1);
    return nullptr;
}

struct Listening {
    int fd = -1;
    int connections = 0;
    QV_Schedule* schedule = nullptr;
    std::atomic<int> ready{0};
    sockaddr_in address{};
};

void* AcceptConnections(void* arg)
{
    Listening* listening = *static_cast<Listening**>(arg);
    int error = 0;
    int fd = Tcp().createSocket(AF_INET, SOCK_STREAM, 0, &error);
    sockaddr_in address = LoopbackAny();
    SockAddr view{reinterpret_cast<sockaddr_storage*>(&address), sizeof address};
    Tcp().bind(fd, &view, 128);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    listening->address = address;
    listening->fd = fd;
    listening->ready.store(1);
    for (int i = 0; i < listening->connections; ++i) {
        int accepted = -1;
        if (Tcp().accept(fd, &accepted, nullptr, SOCK_TIMEOUT_NONE) != 0) {
            std::abort();
        }
        liveServers.fetch_add(1);
        QV_QVThreadNew(listening->schedule, nullptr, ServeConnection, &accepted, sizeof accepted, 0);
    }
    Tcp().close(fd);
    listening->ready.store(2);
    return nullptr;
}

void BM_Echo_Ours(benchmark::State& state)
{
    QV_LogRegister(nullptr, true, LOG_LEVEL_WARNING); // no INFO line per socket
    auto listening = std::make_unique<Listening>();
    listening->connections = static_cast<int>(state.range(1));
    listening->schedule = ScheduleOf(static_cast<uint32_t>(state.range(0)));
    Listening* handed = listening.get();
    QV_QVThreadNew(listening->schedule, nullptr, AcceptConnections, &handed, sizeof handed, 0);
    while (listening->ready.load() == 0) {
        std::this_thread::yield();
    }
    Drive(state, listening->address, listening->connections);
    while (listening->ready.load() != 2 || liveServers.load() != 0) {
        std::this_thread::yield();
    }
}

void BM_Echo_Epoll(benchmark::State& state)
{
    EpollServer server(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Drive(state, server.Address(), static_cast<int>(state.range(1)));
}

void Pairs(benchmark::internal::Benchmark* bm)
{
    bm->ArgNames({"threads", "connections"});
    for (int threads : {1, 4}) {
        for (int connections : {1, 8, 64}) {
            bm->Args({threads, connections});
        }
    }
    bm->UseRealTime()->MinTime(1.0);
}

BENCHMARK(BM_Echo_Ours)->Apply(Pairs);
BENCHMARK(BM_Echo_Epoll)->Apply(Pairs);

} // namespace

BENCHMARK_MAIN();
