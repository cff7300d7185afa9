// The runtime's socket calls over POSIX sockets: results and errors, time-outs, and a close
// that wakes calls waiting on the socket in other threads and closes the descriptor after them.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/vrt_socket.h"

namespace {

struct Pair {
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~Pair()
    {
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    int fds[2] = {-1, -1};
};

TEST(VrtSocket, RefusedArguments)
{
    Pair pair;
    uint8_t byte = 0;
    struct Row {
        const char* what;
        int32_t result;
        int32_t expected;
    } rows[] = {
        {"closed handle", QV_VRT_SockRecv(-1, &byte, 1, 0), -EBADF},
        {"handle past int", QV_VRT_SockSend(int64_t{INT_MAX} + 1, &byte, 1, 0), -EBADF},
        {"close of no handle", QV_VRT_SockClose(-5), -EBADF},
        {"negative count", QV_VRT_SockRecv(pair.fds[0], &byte, -1, 0), -EINVAL},
        {"flags past int", QV_VRT_SockSend(pair.fds[0], &byte, 1, intptr_t{-1}), -EINVAL},
        {"address length past int", QV_VRT_SockSendto(pair.fds[0], &byte, 1, 0, -1), -EINVAL},
        {"no descriptor", QV_VRT_SockRecvTimeout(INT_MAX, &byte, 1, 0, 0), -EBADF},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.result, row.expected) << row.what;
    }
}

TEST(VrtSocket, TransfersAndTimeOuts)
{
    Pair pair;
    uint8_t buf[16] = {};
    EXPECT_EQ(QV_VRT_SockSend(pair.fds[0], reinterpret_cast<const uint8_t*>("abc"), 3, 0), 3);
    EXPECT_EQ(QV_VRT_SockRecvTimeout(pair.fds[1], buf, sizeof buf, 0, 0), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    EXPECT_EQ(QV_VRT_SockRecvTimeout(pair.fds[1], buf, sizeof buf, 0, 0), -ETIMEDOUT);
    EXPECT_EQ(QV_VRT_SockRecvfromTimeout(pair.fds[1], buf, sizeof buf, 0, 0, 1000000), -ETIMEDOUT);
    // A full socket: the timed send runs out.
    int size = 4096;
    setsockopt(pair.fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    std::vector<uint8_t> block(65536, 'x');
    int32_t sent = 0;
    while ((sent = QV_VRT_SockSendTimeout(pair.fds[0], block.data(), static_cast<int32_t>(block.size()), 0, 0)) > 0) {
    }
    EXPECT_EQ(sent, -ETIMEDOUT);
    EXPECT_EQ(QV_VRT_SockSendTimeout(pair.fds[0], block.data(), 1, 0, 2000000), -ETIMEDOUT);
    // The peer's end: receives see the end of the stream, sends EPIPE without a signal.
    Pair ended;
    close(ended.fds[1]);
    ended.fds[1] = -1;
    EXPECT_EQ(QV_VRT_SockRecv(ended.fds[0], buf, sizeof buf, 0), 0);
    EXPECT_EQ(QV_VRT_SockSend(ended.fds[0], block.data(), 1, 0), -EPIPE);
}

TEST(VrtSocket, CloseWakesWaitingCallsAndThenClosesTheDescriptor)
{
    Pair pair;
    int fd = pair.fds[0];
    pair.fds[0] = -1;
    int size = 4096;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    std::vector<uint8_t> block(65536, 'x');
    while (QV_VRT_SockSendTimeout(fd, block.data(), static_cast<int32_t>(block.size()), 0, 0) > 0) {
    }
    int32_t received = -1;
    int32_t sent = -1;
    std::thread reader([&] {
        uint8_t buf[16];
        received = QV_VRT_SockRecv(fd, buf, sizeof buf, 0);
    });
    std::thread writer([&] { sent = QV_VRT_SockSend(fd, block.data(), 1, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(QV_VRT_SockClose(fd), 0);
    reader.join();
    writer.join();
    EXPECT_EQ(received, 0);
    EXPECT_EQ(sent, -EPIPE);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    // A close of a socket no call uses closes it at once; a second close finds nothing.
    Pair other;
    int idle = other.fds[0];
    other.fds[0] = -1;
    EXPECT_EQ(QV_VRT_SockClose(idle), 0);
    EXPECT_EQ(fcntl(idle, F_GETFD), -1);
    EXPECT_EQ(QV_VRT_SockClose(idle), -EBADF);
}

} // namespace
