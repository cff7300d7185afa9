// The UDP kind over real loopback datagram sockets on user threads: its registered table,
// create's type check and its registration failure, a datagram echo through the sendto and
// recvfrom slots, connect and bind-and-connect that never wait, disconnect, and the bind
// failure line.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "runtime/src/QVThread/src/aio/udpsock/src/udpsock_common.h"
#include "tests/runtime/src/QVThread/src/aio/loopback.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// Naming the constructor links the UDP object from the static archive.
const SockCommHooks& Udp()
{
    // Init runs only if the lookup finds no table, so in the usual case this is a plain lookup.
    if (SockCommHooksOf(NET_TYPE_UDP) == nullptr) {
        QV_VRT_UdpsockInit();
    }
    return *SockCommHooksOf(NET_TYPE_UDP);
}

TEST(UdpsockTable, RegisteredAtLoadSlotBySlot)
{
    // Compared with TCP, the accept, non-blocking, wait and keep-alive slots are empty, while
    // disconnect, sendto and recvfrom are filled. A caller must check a slot for null before using
    // it with either kind.
    const std::vector<void*> expected = {
        Word(QV_UdpsockBindNoListen),
        nullptr,
        nullptr,
        Word(QV_UdpsockBindConnect),
        Word(QV_UdpsockDisconnect),
        Word(QV_SockSendGeneral),
        nullptr,
        nullptr,
        Word(QV_SockRecvGeneral),
        nullptr,
        nullptr,
        Word(QV_VRT_SockCloseGeneral),
        nullptr,
        Word(QV_SockAddrGetGeneral),
        Word(QV_SockSendtoGeneral),
        nullptr,
        Word(QV_SockRecvfromGeneral),
        nullptr,
        Word(QV_UdpsockCreate),
        Word(QV_SockOptionSetGeneral),
        Word(QV_SockOptionGetGeneral),
        Word(QV_SockShutdownGeneral),
    };
    EXPECT_EQ(SlotsOf(Udp()), expected);
    SockCommHooks filled;
    std::memset(&filled, 0xa5, sizeof filled);
    QV_UdpsockRegisterSocketHooks(&filled);
    EXPECT_EQ(SlotsOf(filled), expected);
    EXPECT_EQ(QV_VRT_UdpsockInit(), 0);
}

TEST(Udpsock, CreateTakesOnlyAPlainDatagramType)
{
    const int types[] = {SOCK_STREAM, SOCK_DGRAM | SOCK_NONBLOCK, SOCK_DGRAM | SOCK_CLOEXEC};
    // These refusals need no user thread, because the type is checked before any socket is made or
    // joined to a netpoll.
    for (int type : types) {
        LogCapture capture;
        int error = 0;
        EXPECT_EQ(QV_UdpsockCreate(AF_INET, type, 0, &error), -1) << type;
        EXPECT_EQ(error, static_cast<int>(SOCK_ERR_TYPE_INVALID));
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].code, SOCK_ERR_TYPE_INVALID);
        EXPECT_EQ(capture.Lines()[0].text, "udp socket type invalid: " + std::to_string(type));
    }
    // A successful create also joins the netpoll, which works only on a user thread, unlike TCP
    // create.
    OnUserThread([] {
        LogCapture capture;
        int error = 0;
        int fd = QV_UdpsockCreate(AF_INET, SOCK_DGRAM, 0, &error);
        ASSERT_GE(fd, 0);
        EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_EQ(capture.Texts(), std::vector<std::string>{"udp socket create success, fd: " + std::to_string(fd)});
        // Already in the netpoll: the add is a no-op.
        EXPECT_EQ(QV_SchdfdNetpollAdd(fd), 0);
        EXPECT_EQ(Udp().close(fd), 0);
    });
}

TEST(Udpsock, CreateOffAUserThreadFailsAndLeavesNoDescriptor)
{
    // The socket already exists when joining the netpoll fails, so create has to close it again.
    // An unchanged count proves that it did.
    int before = OpenDescriptors();
    LogCapture capture;
    int error = 0;
    EXPECT_EQ(QV_UdpsockCreate(AF_INET, SOCK_DGRAM, 0, &error), -1);
    EXPECT_EQ(error, static_cast<int>(SCHDFD_ERR_NETPOLL));
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].code, SCHDFD_ERR_NETPOLL);
    // The failed create returns -1 and not the descriptor, so the test can compare only the text
    // before the number.
    EXPECT_EQ(capture.Lines()[0].text.rfind("udpsock SchdfdRegisterAndNetpollAdd failed, fd: ", 0), 0u);
}

// A UDP socket bound to the family's loopback address; `address` receives where.
int BoundOn(int family, Address* address)
{
    int error = 0;
    int fd = Udp().createSocket(family, SOCK_DGRAM, 0, &error);
    if (fd < 0) {
        return -1;
    }
    *address = Loopback(family);
    SockAddr view = address->View();
    // The last argument of bind is a backlog, which has no meaning for datagrams. On failure the
    // socket is closed here, so a caller that gets -1 has nothing to release.
    if (Udp().bind(fd, &view, 0) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address->storage), &address->length) != 0) {
        Udp().close(fd);
        return -1;
    }
    return fd;
}

constexpr int kDatagrams = 500;
// The receive buffers are twice this size, so an oversized datagram shows up as a wrong length
// instead of being cut to 64 unnoticed.
constexpr uint32_t kDatagramSize = 64;

// Each datagram starts 31 higher than the one before: index 1 gives 31, 32, 33 and index 2 gives
// 62, 63, 64. A repeated previous reply therefore fails the comparison. The cast wraps the values,
// so the pattern recurs after 256 datagrams.
void Fill(char* buffer, int index)
{
    for (uint32_t i = 0; i < kDatagramSize; ++i) {
        buffer[i] = static_cast<char>(index * 31 + static_cast<int>(i));
    }
}

// Client and server run in lockstep: the client sends one datagram and waits for its echo before
// sending the next. With at most one under way, the socket buffers cannot overflow and no
// reordering can occur, so every loss counts as a failure.
void EchoThrough(int family)
{
    OnUserThread([family] {
        Address serverAddress;
        Address clientAddress;
        int server = BoundOn(family, &serverAddress);
        int client = BoundOn(family, &clientAddress);
        ASSERT_GE(server, 0);
        ASSERT_GE(client, 0);
        QVThreadTask echo(SocketSchedule(), [&] {
            char buffer[kDatagramSize * 2];
            for (int i = 0; i < kDatagrams; ++i) {
                sockaddr_storage from{};
                // The length is both input and output, so it has to be set back to the full
                // storage size before each receive.
                SockAddr fromView{&from, sizeof from};
                SockIoBuf in{buffer, sizeof buffer};
                int error = 0;
                int got = Udp().recvfrom(server, &in, 0, &fromView, &error, 5000000000);
                ASSERT_EQ(got, static_cast<int>(kDatagramSize)) << i << " error " << error;
                SockIoBuf out{buffer, static_cast<uint32_t>(got)};
                // The reply goes to the address that recvfrom has just stored, so a wrong sender
                // address would leave the client waiting until its time-out.
                ASSERT_EQ(Udp().sendto(server, &out, 0, &fromView, &error, 5000000000), got) << i;
            }
        });
        SockAddr to = serverAddress.View();
        for (int i = 0; i < kDatagrams; ++i) {
            char sent[kDatagramSize];
            Fill(sent, i);
            SockIoBuf out{sent, kDatagramSize};
            int error = 0;
            ASSERT_EQ(Udp().sendto(client, &out, 0, &to, &error, 5000000000), static_cast<int>(kDatagramSize)) << i;
            char got[kDatagramSize * 2] = {};
            sockaddr_storage from{};
            SockAddr fromView{&from, sizeof from};
            SockIoBuf in{got, sizeof got};
            ASSERT_EQ(Udp().recvfrom(client, &in, 0, &fromView, &error, 5000000000), static_cast<int>(kDatagramSize))
                << i << " error " << error;
            ASSERT_EQ(std::memcmp(got, sent, kDatagramSize), 0) << i;
            // The receive must shrink the length from the storage size to that of the real
            // address, for example from 128 to 16 for IPv4.
            ASSERT_EQ(fromView.addrLen, serverAddress.length);
            ASSERT_EQ(PortOf(Address{from, fromView.addrLen}), PortOf(serverAddress));
        }
        // The echo task uses the server socket by reference, so it must end before the sockets are
        // closed.
        echo.Wait();
        EXPECT_EQ(Udp().close(client), 0);
        EXPECT_EQ(Udp().close(server), 0);
    });
}

TEST(Udpsock, DatagramEchoBetweenUserThreads)
{
    EchoThrough(AF_INET);
    if (!HasLoopback(AF_INET6)) {
        GTEST_SKIP() << "no IPv6 loopback address";
    }
    EchoThrough(AF_INET6);
}

TEST(Udpsock, ConnectNeverWaitsAndDisconnectDissolvesTheAssociation)
{
    OnUserThread([] {
        Address serverAddress;
        int server = BoundOn(AF_INET, &serverAddress);
        ASSERT_GE(server, 0);
        int error = 0;
        int client = Udp().createSocket(AF_INET, SOCK_DGRAM, 0, &error);
        ASSERT_GE(client, 0);
        SockAddr peer = serverAddress.View();
        // The null address tells connect to skip the bind and only set the peer.
        SockAddr noLocal{nullptr, 0};
        {
            // A time-out of 0 is ignored: a datagram connect completes at once.
            LogCapture capture;
            EXPECT_EQ(Udp().connect(client, &noLocal, &peer, 0), 0);
            EXPECT_EQ(capture.Texts(), std::vector<std::string>{"connect success, fd: " + std::to_string(client)});
        }
        char byte = 'u';
        // This send names no destination, so it works only through the association that connect
        // made.
        EXPECT_EQ(Udp().send(client, &byte, 1, 0, &error, SOCK_TIMEOUT_NONE), 1);
        char got = 0;
        EXPECT_EQ(Udp().recv(server, &got, 1, 0, &error, 5000000000), 1);
        EXPECT_EQ(got, 'u');
        {
            LogCapture capture;
            EXPECT_EQ(Udp().disconnect(client), 0);
            // Disconnect logs the same line as connect, so the log alone does not tell the two
            // apart.
            EXPECT_EQ(capture.Texts(), std::vector<std::string>{"connect success, fd: " + std::to_string(client)});
        }
        error = 0;
        EXPECT_EQ(Udp().send(client, &byte, 1, 0, &error, SOCK_TIMEOUT_NONE), -1);
        // The socket itself is still usable, but a send without a destination now has nowhere to
        // go.
        EXPECT_EQ(error, EDESTADDRREQ);
        // A plain connect to an address of the wrong family is refused with its line.
        Address v6 = Loopback(AF_INET6, 9);
        LogCapture capture;
        // The length 8 is also shorter than the 16 bytes of sockaddr_in, which the kernel answers
        // with EINVAL.
        EXPECT_EQ(QV_UdpsockConnect(client, v6.Raw(), 8), EINVAL);
        EXPECT_EQ(capture.Texts(), std::vector<std::string>{"udp connect failed, fd: " + std::to_string(client)});
        EXPECT_EQ(Udp().close(client), 0);
        EXPECT_EQ(Udp().close(server), 0);
    });
}

TEST(Udpsock, BindFailureLinesOfBindAndOfBindConnect)
{
    OnUserThread([] {
        Address taken;
        int first = BoundOn(AF_INET, &taken);
        ASSERT_GE(first, 0);
        int error = 0;
        int second = Udp().createSocket(AF_INET, SOCK_DGRAM, 0, &error);
        ASSERT_GE(second, 0);
        // The line is built once because bind and bind-and-connect must log it identically.
        std::string line = "udpsock bind failed, fd: " + std::to_string(second) +
            ", ip: 127.0.0.1, port: " + std::to_string(PortOf(taken)) + ", addrlen: " + std::to_string(taken.length);
        SockAddr local = taken.View();
        {
            LogCapture capture;
            // The backlog of 5 must have no influence on the result.
            EXPECT_EQ(Udp().bind(second, &local, 5), EADDRINUSE);
            ASSERT_EQ(capture.Lines().size(), 1u);
            EXPECT_EQ(capture.Lines()[0].code, static_cast<unsigned>(EADDRINUSE));
            EXPECT_EQ(capture.Lines()[0].text, line);
        }
        {
            LogCapture capture;
            SockAddr peer = taken.View();
            // Given a local address, connect binds first. A failed bind ends the call with its own
            // errno, and a second line names the step.
            EXPECT_EQ(Udp().connect(second, &local, &peer, SOCK_TIMEOUT_NONE), EADDRINUSE);
            EXPECT_EQ(capture.Texts(), (std::vector<std::string>{line, "UdpsockBind failed"}));
        }
        {
            // A null address record: the kernel refuses the empty address, the line reads nothing.
            LogCapture capture;
            EXPECT_EQ(Udp().bind(second, nullptr, 0), EINVAL);
            EXPECT_EQ(capture.Texts(),
                      std::vector<std::string>{"udpsock bind failed, fd: " + std::to_string(second) +
                                               ", ip: , port: 0, addrlen: 0"});
        }
        EXPECT_EQ(Udp().close(second), 0);
        EXPECT_EQ(Udp().close(first), 0);
    });
}

} // namespace
