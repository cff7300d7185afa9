/*
 * Echoes messages on user threads, one per served socket, with socket calls going through the
 * scheduler's hook table for the kind. Setup runs on a user thread of its own: it binds the
 * sockets, publishes their addresses and starts a Serve thread for each datagram socket or
 * accepted connection. phase_ goes from 0 to 1 when the endpoints can be read, and to 2 when Setup
 * has finished with the server. Together with serving_ it tells the destructor when no user thread
 * still uses the object.
 */
#include "bench/sockets/our_server.h"

#include <thread>

#include "platform/scheduler/sockets/sock_layer.h"
#include "runtime/src/QVThread/src/aio/domainsock/src/domainsock_common.h"
#include "runtime/src/QVThread/src/aio/tcpsock/src/tcpsock_common.h"
#include "runtime/src/QVThread/src/aio/udpsock/src/udpsock_common.h"

namespace SocketsBench {

namespace {

// A schedule per processor count, kept for the program.
QV_Schedule* ScheduleOf(uint32_t processors)
{
    // The processor count is the index, so it must be below 8. Servers with the same count share
    // one schedule.
    static QV_Schedule* schedules[8] = {};
    if (schedules[processors] == nullptr) {
        QV_ScheduleAttr attr{};
        attr.processorNum = processors;
        schedules[processors] = QV_ScheduleNew(0, &attr);
    }
    return schedules[processors];
}

const SockCommHooks& TableOf(Kind kind)
{
    struct Entry {
        SockNetType type;
        int (*init)(void); // names the kind's object for the static archive
    };
    static constexpr Entry kEntries[] = {
        {NET_TYPE_TCP, QV_VRT_TcpsockInit},
        {NET_TYPE_DOMAIN, QV_VRT_DomainsockInit},
        {NET_TYPE_UDP, QV_VRT_UdpsockInit},
    };
    // The entries stand in the order of Kind's values: Unix is 1 and picks the domain-socket
    // entry. A new kind needs its entry at the matching position.
    const Entry& entry = kEntries[static_cast<int>(kind)];
    if (Quorvel::Scheduler::SockCommHooksOf(entry.type) == nullptr) {
        entry.init();
    }
    return *Quorvel::Scheduler::SockCommHooksOf(entry.type);
}

// A socket of the kind made and bound through its table (the bind slot also listens for a
// stream kind); its address goes to `bound`.
int TableSocket(Kind kind, Address* bound)
{
    const SockCommHooks& table = TableOf(kind);
    int error = 0;
    int fd = table.createSocket(DomainOf(kind), TypeOf(kind), 0, &error);
    Address address = BindAddress(kind);
    SockAddr view{&address.storage, address.length};
    if (fd < 0 || table.bind(fd, &view, 128) != 0) {
        Fail("server socket failed");
    }
    *bound = BoundAddress(fd);
    return fd;
}

struct Served {
    Kind kind;
    int fd;
    std::atomic<int>* serving;
};

// Sends all of `length` bytes (a datagram at once, to `to`); false when the socket failed.
bool SendAll(const SockCommHooks& table, Kind kind, int fd, char* buffer, int length, const SockAddr* to)
{
    int error = 0;
    if (IsDatagram(kind)) {
        SockIoBuf io{buffer, static_cast<uint32_t>(length)};
        return table.sendto(fd, &io, 0, to, &error, SOCK_TIMEOUT_NONE) == length;
    }
    // A stream send may take part of the data: if 100 of 128 bytes go out, the next turn sends 28
    // from buffer + 100.
    for (int sent = 0; sent < length;) {
        int n = table.send(fd, buffer + sent, static_cast<uint32_t>(length - sent), 0, &error, SOCK_TIMEOUT_NONE);
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

} // namespace

OurServer::OurServer(Kind kind, uint32_t processors, int sockets)
    : kind_(kind), sockets_(sockets), schedule_(ScheduleOf(processors))
{
    QV_LogRegister(nullptr, true, LOG_LEVEL_WARNING); // no INFO line per socket
    OurServer* self = this;
    QV_QVThreadNew(schedule_, nullptr, Setup, &self, sizeof self, 0);
    // Waits until the endpoints are filled in, so callers can connect as soon as the constructor
    // returns. It also keeps self alive while Setup reads it.
    while (phase_.load() == 0) {
        std::this_thread::yield();
    }
}

OurServer::~OurServer()
{
    // serving_ alone is not enough, as it can be 0 before the first accept or between two
    // connections. Once phase_ is 2 no more threads are started and the count can only fall. The
    // clients have to end first, since that is what makes Serve leave its loop.
    while (phase_.load() != 2 || serving_.load() != 0) {
        std::this_thread::yield();
    }
}

void OurServer::Start(int fd)
{
    // Counted before the thread exists; counting afterwards could let a quick Serve subtract
    // first, or the destructor see 0 too early.
    serving_.fetch_add(1);
    Served served{kind_, fd, &serving_};
    QV_QVThreadNew(schedule_, nullptr, Serve, &served, sizeof served, 0);
}

void* OurServer::Setup(void* arg)
{
    OurServer* server = *static_cast<OurServer**>(arg);
    const SockCommHooks& table = TableOf(server->kind_);
    std::vector<Address> endpoints(IsDatagram(server->kind_) ? static_cast<size_t>(server->sockets_) : 1);
    std::vector<int> fds;
    for (Address& endpoint : endpoints) {
        fds.push_back(TableSocket(server->kind_, &endpoint));
    }
    // Stored before phase_ becomes 1, which is the constructor's signal that it may return and
    // Endpoints may be read.
    server->endpoints_ = endpoints;
    if (IsDatagram(server->kind_)) {
        for (int fd : fds) {
            server->Start(fd);
        }
        server->phase_.store(1);
    } else {
        // Must come before the accepts: clients connect only after the constructor returns, so
        // accepting first would leave both sides waiting for each other.
        server->phase_.store(1);
        for (int i = 0; i < server->sockets_; ++i) {
            int accepted = -1;
            if (table.accept(fds[0], &accepted, nullptr, SOCK_TIMEOUT_NONE) != 0) {
                Fail("accept failed");
            }
            server->Start(accepted);
        }
        table.close(fds[0]);
    }
    server->phase_.store(2);
    return nullptr;
}

void* OurServer::Serve(void* arg)
{
    Served served = *static_cast<Served*>(arg);
    const SockCommHooks& table = TableOf(served.kind);
    NoDelay(served.kind, served.fd);
    char buffer[4 * kSize];
    for (;;) {
        int error = 0;
        Address from;
        // Built anew each turn, so the length again offers the full storage whatever the last
        // receive wrote there. SendAll uses the address for datagrams only.
        SockAddr sender{&from.storage, sizeof from.storage};
        int got;
        if (IsDatagram(served.kind)) {
            SockIoBuf io{buffer, sizeof buffer};
            got = table.recvfrom(served.fd, &io, 0, &sender, &error, SOCK_TIMEOUT_NONE);
        } else {
            got = table.recv(served.fd, buffer, sizeof buffer, 0, &error, SOCK_TIMEOUT_NONE);
        }
        // The end: a stream's close, or a datagram client's empty datagram.
        if (got <= 0 || !SendAll(table, served.kind, served.fd, buffer, got, &sender)) {
            break;
        }
    }
    table.close(served.fd);
    // The last use of the server's memory: once the count reaches 0 the destructor may return, so
    // the socket is closed before this.
    served.serving->fetch_sub(1);
    return nullptr;
}

} // namespace SocketsBench
