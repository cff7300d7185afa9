// Loopback echo through the TCP table: 64 connections served by user threads on 2 processors,
// up to 10^4 messages of 64 bytes each, one in flight per connection, every byte checked, on
// 127.0.0.1 and ::1. Bounded in time as well: a connection stops at 10^4 messages or when the
// run's budget is spent (slow builds and emulators), and every call waits at most 30 s, so a
// lost wake-up fails instead of hanging.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/scheduler/sched_log.h"
#include "tests/runtime/src/QVThread/src/aio/loopback.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// Used both for the clients started and for the accepts awaited; the two must stay equal, or the
// acceptor would wait for a connection that never comes.
constexpr int kConnections = 64;
constexpr int kMessages = 10000;
constexpr uint32_t kSize = 64;
constexpr uint64_t kLimit = 30000000000; // ns
// Checked only between messages, so an exchange already under way may run past it by its own call
// limits.
constexpr auto kBudget = std::chrono::seconds(30);

// A stream send may take only part of the data. If 40 of 64 bytes go out, the next round sends the
// remaining 24. Zero counts as a failure, which also keeps the loop from spinning.
bool SendAll(int fd, const unsigned char* data, uint32_t length)
{
    while (length > 0) {
        int error = 0;
        int sent = Tcp().send(fd, data, length, 0, &error, kLimit);
        if (sent <= 0) {
            ADD_FAILURE() << "send gave " << sent << ", error " << error;
            return false;
        }
        data += sent;
        length -= static_cast<uint32_t>(sent);
    }
    return true;
}

// Collects exactly length bytes however the stream splits them. An end of stream here means the
// echo is incomplete, so unlike in Serve it is a failure.
bool ReceiveAll(int fd, unsigned char* data, uint32_t length)
{
    while (length > 0) {
        int error = 0;
        int received = Tcp().recv(fd, data, length, 0, &error, kLimit);
        if (received <= 0) {
            ADD_FAILURE() << "receive gave " << received << ", error " << error;
            return false;
        }
        data += received;
        length -= static_cast<uint32_t>(received);
    }
    return true;
}

// Owns fd and closes it on both ways out of the loop. It echoes whatever chunk arrives without
// regard to message borders, as the client reassembles its own 64 bytes.
void Serve(int fd)
{
    unsigned char buffer[4 * kSize];
    for (;;) {
        int error = 0;
        int received = Tcp().recv(fd, buffer, sizeof buffer, 0, &error, kLimit);
        if (received <= 0) {
            EXPECT_EQ(received, 0) << "error " << error; // the client's close ends the stream
            break;
        }
        if (!SendAll(fd, buffer, static_cast<uint32_t>(received))) {
            break;
        }
    }
    EXPECT_EQ(Tcp().close(fd), 0);
}

// The value is cut to 8 bits: connection 3, message 10, k 5 gives 393 + 70 + 5 = 468, stored as
// 212. As 131 is odd, the 64 connections differ at equal message and k, so crossed streams are
// noticed.
unsigned char Pattern(int connection, int message, uint32_t k)
{
    return static_cast<unsigned char>(connection * 131 + message * 7 + static_cast<int>(k));
}

// Shared by the client threads, hence the atomics. The minimum starts at the highest possible
// count, so clients only ever lower it.
struct Tally {
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> matched{0};
    std::atomic<int> shortest{kMessages}; // the fewest messages a connection exchanged
};

// Counts the bytes sent and those that came back as they were sent.
void Client(const Address& address, int connection, std::chrono::steady_clock::time_point end, Tally* tally)
{
    int fd = ConnectTo(address);
    if (fd < 0) {
        ADD_FAILURE() << "connection " << connection << " not made";
        tally->shortest.store(0);
        return;
    }
    uint64_t matched = 0;
    int message = 0;
    unsigned char out[kSize];
    unsigned char in[kSize];
    // A break skips the increment, so message counts completed exchanges only.
    for (; message < kMessages && std::chrono::steady_clock::now() < end; ++message) {
        for (uint32_t k = 0; k < kSize; ++k) {
            out[k] = Pattern(connection, message, k);
        }
        // Counted before the send, so an exchange that fails leaves matched below sent and the
        // final comparison fails as well.
        tally->sent.fetch_add(kSize);
        if (!SendAll(fd, out, kSize) || !ReceiveAll(fd, in, kSize)) {
            break;
        }
        for (uint32_t k = 0; k < kSize; ++k) {
            matched += in[k] == out[k] ? 1 : 0;
        }
    }
    tally->matched.fetch_add(matched);
    int shortest = tally->shortest.load();
    // An atomic minimum: a failed exchange reloads shortest, and the loop ends once the stored
    // value is no larger than message.
    while (message < shortest && !tally->shortest.compare_exchange_weak(shortest, message)) {
    }
    EXPECT_EQ(Tcp().close(fd), 0);
}

void Echo(int family)
{
    LogCapture quiet; // the accept and create lines of 128 sockets
    QV_Schedule* schedule = SocketSchedule();
    Address address;
    int listenFd = -1;
    OnUserThread([&] { listenFd = ListenOn(family, &address); });
    ASSERT_GE(listenFd, 0);
    std::mutex serversMutex;
    std::vector<std::unique_ptr<QVThreadTask>> servers;
    // Starts before the clients and gives each accepted connection a user thread of its own.
    QVThreadTask acceptor(schedule, [&] {
        for (int i = 0; i < kConnections; ++i) {
            int fd = -1;
            int accepted = Tcp().accept(listenFd, &fd, nullptr, kLimit);
            if (accepted != 0) {
                ADD_FAILURE() << "accept " << i << " gave " << accepted;
                return;
            }
            std::lock_guard<std::mutex> guard(serversMutex);
            // fd is captured by value because the variable ends with this round while the server
            // runs on.
            servers.push_back(std::make_unique<QVThreadTask>(schedule, [fd] { Serve(fd); }));
        }
    });
    Tally tally;
    auto end = std::chrono::steady_clock::now() + kBudget;
    {
        // Leaving this block destroys the client tasks; the reads of tally below count on their
        // bodies having finished by then.
        std::vector<std::unique_ptr<QVThreadTask>> clients;
        for (int connection = 0; connection < kConnections; ++connection) {
            clients.push_back(std::make_unique<QVThreadTask>(
                schedule, [&, connection] { Client(address, connection, end, &tally); }));
        }
    }
    // The acceptor appends to servers, so it has to finish before the vector is cleared.
    acceptor.Wait();
    {
        std::lock_guard<std::mutex> guard(serversMutex);
        servers.clear();
    }
    OnUserThread([&] { EXPECT_EQ(Tcp().close(listenFd), 0); });
    EXPECT_EQ(tally.matched.load(), tally.sent.load());
    // Without this check, a run in which nothing was sent would pass the comparison above as 0 ==
    // 0.
    EXPECT_GT(tally.shortest.load(), 0) << "a connection exchanged nothing";
    std::printf("%llu messages echoed, at least %d on every connection\n",
                static_cast<unsigned long long>(tally.matched.load() / kSize), tally.shortest.load());
}

TEST(TcpsockEcho, Ipv4)
{
    Echo(AF_INET);
}

TEST(TcpsockEcho, Ipv6)
{
    if (!HasLoopback(AF_INET6)) {
        GTEST_SKIP() << "no IPv6 loopback address";
    }
    Echo(AF_INET6);
}

} // namespace
