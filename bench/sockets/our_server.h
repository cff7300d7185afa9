// Our server: a user thread per socket, receiving and sending through the kind's table, on a
// schedule of N processors. A stream server's user thread accepts the connections through the
// table and starts one for each; a datagram server makes one bound socket per client socket.
#pragma once

#include <atomic>
#include <vector>

#include "bench/sockets/echo_kind.h"
#include "platform/scheduler/scheduler.h"

namespace SocketsBench {

class OurServer {
public:
    // Returns once the endpoints are known.
    OurServer(Kind kind, uint32_t processors, int sockets);
    // Waits until every user thread of the server has ended (after the client has gone).
    ~OurServer();
    OurServer(const OurServer&) = delete;
    OurServer& operator=(const OurServer&) = delete;

    const std::vector<Address>& Endpoints() const { return endpoints_; }

private:
    static void* Setup(void* arg);
    static void* Serve(void* arg);
    void Start(int fd);

    Kind kind_;
    int sockets_;
    QV_Schedule* schedule_;
    std::vector<Address> endpoints_;
    std::atomic<int> phase_{0}; // 1: endpoints known; 2: every serving thread started
    std::atomic<int> serving_{0};
};

} // namespace SocketsBench
