// Socket buffers over real sockets, through the runtime's socket calls: a write and a read over a
// socket pair, a timed receive, a close that wakes a reader blocked in another thread, and the
// address forms over UDP on the loopback address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "std/native/socket_buffer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pair {
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~Pair()
    {
        if (fds[1] >= 0) {
            close(fds[1]);
        }
    }
    int fds[2] = {-1, -1}; // fds[0] belongs to the buffer, which closes it
};

std::string Copied(SocketBuffer* b, int32_t count)
{
    std::string out(static_cast<size_t>(count), '\0');
    int32_t n = QV_SOCKET_BufferRCopy(b, reinterpret_cast<uint8_t*>(out.data()), count, count);
    return n == count ? out : "copy gave " + std::to_string(n);
}

TEST(SocketBufferPosix, WriteAndRead)
{
    Pair pair;
    SocketBuffer* b = QV_SOCKET_BufferInit(pair.fds[0], 64, 64);
    ASSERT_NE(b, nullptr);
    const std::string ping = "ping";
    ASSERT_EQ(QV_SOCKET_BufferWCopy(b, reinterpret_cast<const uint8_t*>(ping.data()), 4, 4), 4);
    EXPECT_EQ(QV_SOCKET_BufferWrite(b, 0, 4, -1, 0), 4);
    char got[8] = {};
    ASSERT_EQ(read(pair.fds[1], got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "ping");

    ASSERT_EQ(write(pair.fds[1], "pong!", 5), 5);
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 64, -1, 0), 5);
    EXPECT_EQ(Copied(b, 5), "pong!");
    // Timed forms, with a flag word passed through (MSG_PEEK leaves the bytes in place).
    ASSERT_EQ(write(pair.fds[1], "xy", 2), 2);
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 64, 1000000000, MSG_PEEK), 2);
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 64, 1000000000, 0), 2);
    EXPECT_EQ(Copied(b, 2), "xy");
    EXPECT_EQ(QV_SOCKET_BufferWrite(b, 0, 2, 1000000000, 0), 2);
    EXPECT_EQ(QV_SOCKET_BufferClose(b, -1), 0);
    // The peer sees the end of the stream.
    EXPECT_EQ(read(pair.fds[1], got, sizeof got), 2);
    EXPECT_EQ(read(pair.fds[1], got, sizeof got), 0);
}

TEST(SocketBufferPosix, TimedReceiveRunsOut)
{
    Pair pair;
    SocketBuffer* b = QV_SOCKET_BufferInit(pair.fds[0], 64, 64);
    ASSERT_NE(b, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 64, 30000000, 0), -ETIMEDOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 64, 0, 0), -ETIMEDOUT);
    // Bytes that come while it waits end the wait.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(write(pair.fds[1], "late", 4), 4);
    });
    EXPECT_EQ(QV_SOCKET_BufferRead(b, 0, 64, 10000000000, 0), 4);
    writer.join();
    EXPECT_EQ(Copied(b, 4), "late");
    EXPECT_EQ(QV_SOCKET_BufferClose(b, -1), 0);
}

TEST(SocketBufferPosix, CloseWakesABlockedReader)
{
    Pair pair;
    int fd = pair.fds[0];
    SocketBuffer* b = QV_SOCKET_BufferInit(fd, 64, 64);
    ASSERT_NE(b, nullptr);
    int32_t received = -1;
    Clock::duration waited{};
    std::thread reader([&] {
        auto start = Clock::now();
        received = QV_SOCKET_BufferRead(b, 0, 64, -1, 0);
        waited = Clock::now() - start;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(QV_SOCKET_BufferClose(b, -1), 0);
    reader.join();
    EXPECT_EQ(received, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(50)); // it did wait for the close
    // The descriptor is gone once the reader has left.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

int BoundUdp(sockaddr_in* address)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    *address = {};
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof *address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(address), sizeof *address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(address), &length) != 0) {
        return -1;
    }
    return fd;
}

TEST(SocketBufferPosix, AddressFormsOverUdp)
{
    sockaddr_in ours{};
    sockaddr_in theirs{};
    int fd = BoundUdp(&ours);
    int peer = BoundUdp(&theirs);
    ASSERT_GE(fd, 0);
    ASSERT_GE(peer, 0);
    SocketBuffer* b = QV_SOCKET_BufferInit(fd, 64, 64);
    ASSERT_NE(b, nullptr);
    // The package passes the length word first and the address second.
    const std::string text = "dgram";
    ASSERT_EQ(QV_SOCKET_BufferWCopy(b, reinterpret_cast<const uint8_t*>(text.data()), 5, 5), 5);
    EXPECT_EQ(QV_SOCKET_BufferSendto(b, 0, 5, 0, sizeof theirs, reinterpret_cast<intptr_t>(&theirs)), 5);
    char got[16] = {};
    ASSERT_EQ(recv(peer, got, sizeof got, 0), 5);
    EXPECT_EQ(std::string(got, 5), "dgram");

    ASSERT_EQ(sendto(peer, "back", 4, 0, reinterpret_cast<sockaddr*>(&ours), sizeof ours), 4);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    EXPECT_EQ(QV_SOCKET_BufferRecvFrom(b, 0, 64, 1000000000, reinterpret_cast<intptr_t>(&fromLength),
                                       reinterpret_cast<intptr_t>(&from)),
              4);
    EXPECT_EQ(Copied(b, 4), "back");
    EXPECT_EQ(fromLength, sizeof from);
    EXPECT_EQ(from.sin_port, theirs.sin_port);
    EXPECT_EQ(QV_SOCKET_BufferRecvFrom(b, 0, 64, 1000000, 0, 0), -ETIMEDOUT);
    EXPECT_EQ(QV_SOCKET_BufferClose(b, -1), 0);
    close(peer);
}

} // namespace
