// The benchmark's client: one plain OS thread, one epoll, one 64-byte message in flight per
// socket; and the timed run that drives a server through it.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sockets/echo_kind.h"

namespace SocketsBench {

class Client {
public:
    // Socket i connects to endpoints[i % endpoints.size()].
    Client(Kind kind, const std::vector<Address>& endpoints, int sockets);
    // A datagram server learns of the end from an empty datagram, a stream server from the close.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Start();
    // Runs until `count` more messages have come back complete.
    void Echo(int count);

private:
    void Send(int i);
    Kind kind_;
    int epfd_;
    std::vector<int> fds_;
    std::vector<uint32_t> received_;
    char message_[kSize];
};

// Connects a client to the server's endpoints and runs the timed batches: messages per second,
// the process's context switches per message (getrusage) and the user threads' park/ready
// pairs per message (the scheduler's counter; 0 for a server without user threads).
void Drive(benchmark::State& state, Kind kind, const std::vector<Address>& endpoints, int sockets);

} // namespace SocketsBench
