/*
 * Times how fast a server returns messages while every socket keeps one in flight. Start sends the
 * first message on each socket, and Echo answers each complete reply with the next send, so Start
 * has to run once before Echo; otherwise Echo has nothing to wait for and aborts. Drive follows
 * that order and turns counters read around the timed batches into per-message figures.
 */
#include "bench/sockets/echo_client.h"

#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "platform/scheduler/scheduler.h"

namespace SocketsBench {

namespace {

constexpr int kBatch = 2000;     // messages per timed batch
constexpr int kStallMs = 10'000; // no reply for this long: a message was lost
constexpr size_t kEventsPerWait = 64;

// Voluntary plus involuntary switches of the whole process, so the client's own thread is counted
// along with the server's.
long Switches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

} // namespace

Client::Client(Kind kind, const std::vector<Address>& endpoints, int sockets)
    : kind_(kind), epfd_(epoll_create1(EPOLL_CLOEXEC)), received_(static_cast<size_t>(sockets))
{
    for (int i = 0; i < sockets; ++i) {
        int fd = socket(DomainOf(kind), TypeOf(kind) | SOCK_CLOEXEC, 0);
        const Address& to = endpoints[static_cast<size_t>(i) % endpoints.size()];
        if (fd < 0 || connect(fd, to.Get(), to.length) != 0) {
            Fail("client connect failed");
        }
        NoDelay(kind, fd);
        fds_.push_back(fd);
        epoll_event event{EPOLLIN, {}};
        // The event carries the index, not the descriptor, since Echo needs it for both fds_ and
        // received_.
        event.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &event);
    }
    std::memset(message_, 'm', sizeof message_);
}

Client::~Client()
{
    for (int fd : fds_) {
        if (IsDatagram(kind_)) {
            send(fd, message_, 0, MSG_NOSIGNAL);
        }
        close(fd);
    }
    close(epfd_);
}

void Client::Start()
{
    for (size_t i = 0; i < fds_.size(); ++i) {
        Send(static_cast<int>(i));
    }
}

void Client::Echo(int count)
{
    epoll_event events[kEventsPerWait];
    while (count > 0) {
        // An interrupted wait returns -1, which skips the event loop below and waits again; 0
        // means the time ran out.
        int n = epoll_wait(epfd_, events, kEventsPerWait, kStallMs);
        if (n == 0) {
            Fail("no reply for 10 s");
        }
        for (int e = 0; e < n; ++e) {
            int i = static_cast<int>(events[e].data.u32);
            char buffer[kSize];
            // Asking for just the missing bytes keeps a read within one message: after 40 bytes
            // the next read asks for 24. Epoll is level-triggered here, so unread data is reported
            // again.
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

void Client::Send(int i)
{
    if (send(fds_[i], message_, kSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kSize)) {
        Fail("client send failed");
    }
}

void Drive(benchmark::State& state, Kind kind, const std::vector<Address>& endpoints, int sockets)
{
    Client client(kind, endpoints, sockets);
    client.Start();
    client.Echo(sockets); // warm: every socket served once
    // Both baselines are read after the warm round, which keeps connecting and the first sends out
    // of the per-message figures.
    long switchesBefore = Switches();
    uint64_t wakeupsBefore = Quorvel::Scheduler::ParkReadyCount();
    int64_t messages = 0;
    while (state.KeepRunningBatch(kBatch)) {
        client.Echo(kBatch);
        messages += kBatch;
    }
    double perMessage = 1.0 / static_cast<double>(messages);
    state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    state.counters["switches_per_msg"] = static_cast<double>(Switches() - switchesBefore) * perMessage;
    state.counters["wakeups_per_msg"] = static_cast<double>(Quorvel::Scheduler::ParkReadyCount() - wakeupsBefore) *
        perMessage;
}

} // namespace SocketsBench
