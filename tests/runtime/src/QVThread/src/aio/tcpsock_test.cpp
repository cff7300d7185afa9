// The TCP kind over real non-blocking loopback sockets on user threads: its registered table,
// create's type check, accept (time-out, no peer buffer, the lock released on every path),
// connect (refused, without a local address), keep-alive, and the bind failure line, also for
// addresses that are null or shorter than their family's struct.
#include <fcntl.h>
#include <netinet/tcp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "runtime/src/QVThread/src/aio/tcpsock/src/tcpsock_common.h"
#include "tests/runtime/src/QVThread/src/aio/loopback.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// The expected list is positional: nullptr marks a slot that TCP leaves empty, so a hook
// registered one slot away fails the comparison even when every function is present somewhere in
// the table.
TEST(TcpsockTable, RegisteredAtLoadSlotBySlot)
{
    const std::vector<void*> expected = {
        Word(QV_TcpsockBindListen),
        nullptr,
        Word(QV_TcpsockAccept),
        Word(QV_TcpsockBindConnect),
        nullptr,
        Word(QV_SockSendGeneral),
        Word(QV_SockSendNonBlockGeneral),
        Word(QV_TcpsockWaitSend),
        Word(QV_SockRecvGeneral),
        Word(QV_VRT_SockRecvNonBlockGeneral),
        Word(QV_TcpsockWaitRecv),
        Word(QV_VRT_SockCloseGeneral),
        Word(QV_TcpsockKeepAliveSet),
        Word(QV_SockAddrGetGeneral),
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        Word(QV_TcpsockCreate),
        Word(QV_SockOptionSetGeneral),
        Word(QV_SockOptionGetGeneral),
        Word(QV_SockShutdownGeneral),
    };
    const SockCommHooks* registered = SockCommHooksOf(NET_TYPE_TCP);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(SlotsOf(*registered), expected);
    // The struct is filled with 0xa5 first to prove that registration writes the empty slots too.
    // A slot it skipped would still hold 0xa5 bytes and differ from nullptr.
    SockCommHooks filled;
    std::memset(&filled, 0xa5, sizeof filled);
    QV_TcpsockRegisterSocketHooks(&filled);
    EXPECT_EQ(SlotsOf(filled), expected);
    // Running init again over a table that is already registered must still report success.
    EXPECT_EQ(QV_VRT_TcpsockInit(), 0);
}

TEST(TcpsockTable, RegistrationRefusesKindsPastTheLast)
{
    SockCommHooks hooks{};
    // The value -1 probes the low side: a signed comparison against the upper bound alone would
    // let it through and index before the table.
    for (int kind : {static_cast<int>(NET_TYPE_BUTT), 5, -1}) {
        EXPECT_EQ(QV_SockCommHooksReg(static_cast<SockNetType>(kind), &hooks), static_cast<int>(SOCK_ERR_KIND_INVALID))
            << kind;
    }
    // The kind is valid here, yet a null table gets the same code as a bad kind, so a caller
    // cannot tell the two mistakes apart by the result.
    EXPECT_EQ(QV_SockCommHooksReg(NET_TYPE_TCP, nullptr), static_cast<int>(SOCK_ERR_KIND_INVALID));
    EXPECT_EQ(SockCommHooksOf(NET_TYPE_BUTT), nullptr);
}

TEST(Tcpsock, CreateTakesOnlyAPlainStreamType)
{
    // Create compares the whole type value, so a stream type with a flag OR-ed in is refused as
    // well. On x86 Linux, for example, SOCK_STREAM | SOCK_NONBLOCK is 1 | 2048 = 2049, and 2049 is
    // the number the log line must show.
    const int types[] = {SOCK_DGRAM, SOCK_STREAM | SOCK_NONBLOCK, SOCK_STREAM | SOCK_CLOEXEC};
    for (int type : types) {
        LogCapture capture;
        int error = 0;
        EXPECT_EQ(QV_TcpsockCreate(AF_INET, type, 0, &error), -1) << type;
        EXPECT_EQ(error, static_cast<int>(SOCK_ERR_TYPE_INVALID));
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].code, SOCK_ERR_TYPE_INVALID);
        EXPECT_EQ(capture.Lines()[0].text, "socket type invalid: " + std::to_string(type));
    }
    LogCapture capture;
    int error = 0;
    // TCP create needs no user thread: it succeeds here on the test's own thread.
    int fd = QV_TcpsockCreate(AF_INET, SOCK_STREAM, 0, &error);
    ASSERT_GE(fd, 0);
    // The caller passed no flags, so create must have set both itself. They take two queries
    // because O_NONBLOCK is a file status flag and FD_CLOEXEC a descriptor flag.
    EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"socket create success, fd: " + std::to_string(fd)});
    EXPECT_EQ(QV_VRT_SockCloseGeneral(fd), 0);
}

TEST(Tcpsock, AcceptTimesOutThenAcceptsWithoutAPeerBuffer)
{
    // A failed ASSERT inside the lambda returns from the lambda only, so the test body goes on
    // after OnUserThread.
    OnUserThread([] {
        Address address;
        int listenFd = ListenOn(AF_INET, &address);
        ASSERT_GE(listenFd, 0);
        std::string fd = std::to_string(listenFd);
        {
            LogCapture capture;
            // The value -1 is a sentinel: a failed accept must leave the caller's output as it
            // was.
            int accepted = -1;
            Address peer = Loopback(AF_INET);
            SockAddr view = peer.View();
            // No client has connected yet, so a time-out of 0 must end in SCHDFD_ERR_TIMEOUT. The
            // two log lines show that accept still passes through its wait path.
            EXPECT_EQ(Tcp().accept(listenFd, &accepted, &view, 0), static_cast<int>(SCHDFD_ERR_TIMEOUT));
            EXPECT_EQ(accepted, -1);
            EXPECT_EQ(capture.Texts(),
                      (std::vector<std::string>{"accept waiting, fd: " + fd, "accept wait over, fd: " + fd}));
        }
        // The failed accept released the read lock: the next one waits for the connection.
        int client = -1;
        // The client connects from a second user thread, so the accept below may wait without
        // limit. Either side may run first: an early connection is queued by the listening socket.
        QVThreadTask connector(SocketSchedule(), [&] { client = ConnectTo(address); });
        LogCapture capture;
        int accepted = -1;
        ASSERT_EQ(Tcp().accept(listenFd, &accepted, nullptr, SOCK_TIMEOUT_NONE), 0);
        // The task writes client through a reference, so it must have finished before client is
        // read.
        connector.Wait();
        ASSERT_GE(client, 0);
        // The line carries the client's IP although no peer buffer was passed, so accept has to
        // obtain the address for itself.
        std::string line = "accept success, inFd: " + fd + ". accept fd: " + std::to_string(accepted) +
            ", ip: 127.0.0.1";
        bool logged = false;
        for (const std::string& text : capture.Texts()) {
            // With position 0, rfind is a prefix test, which leaves whatever follows the address
            // open. All lines are searched because wait lines appear only when accept comes before
            // the connection.
            logged = logged || text.rfind(line, 0) == 0;
        }
        EXPECT_TRUE(logged) << line;
        // The accepted socket is registered and in the netpoll: a byte goes both ways.
        int error = 0;
        char byte = 'x';
        EXPECT_EQ(Tcp().send(client, &byte, 1, 0, &error, SOCK_TIMEOUT_NONE), 1);
        char got = 0;
        // The limited time-out turns a lost byte into a failed check instead of a hang.
        EXPECT_EQ(Tcp().recv(accepted, &got, 1, 0, &error, 1000000000), 1);
        EXPECT_EQ(got, 'x');
        for (int open : {client, accepted, listenFd}) {
            EXPECT_EQ(Tcp().close(open), 0);
        }
    });
}

TEST(Tcpsock, ConnectRefusedAndWithoutALocalAddress)
{
    OnUserThread([] {
        // A port nobody listens on: bound, then closed.
        Address unused = Loopback(AF_INET);
        int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(holder, unused.Raw(), unused.length), 0);
        // getsockname replaces the address with the one really bound, which is how the test learns
        // the port.
        ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&unused.storage), &unused.length), 0);
        close(holder);
        int error = 0;
        int fd = Tcp().createSocket(AF_INET, SOCK_STREAM, 0, &error);
        ASSERT_GE(fd, 0);
        SockAddr peer = unused.View();
        {
            LogCapture capture;
            // Connect returns the positive errno itself, not -1. Only the last log line is
            // checked, because what precedes it depends on whether the refusal came at once or
            // after a wait.
            EXPECT_EQ(Tcp().connect(fd, nullptr, &peer, SOCK_TIMEOUT_NONE), ECONNREFUSED);
            std::vector<std::string> texts = capture.Texts();
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), "TcpsockConnect failed");
        }
        EXPECT_EQ(Tcp().close(fd), 0);

        Address address;
        int listenFd = ListenOn(AF_INET, &address);
        ASSERT_GE(listenFd, 0);
        fd = Tcp().createSocket(AF_INET, SOCK_STREAM, 0, &error);
        // This is the second form of "no local address": the record exists and has a length, but
        // its address pointer is null. The length alone must not cause a bind.
        SockAddr local{nullptr, sizeof(sockaddr_in)};
        peer = address.View();
        {
            LogCapture capture;
            EXPECT_EQ(Tcp().connect(fd, &local, &peer, 5000000000), 0);
            for (const std::string& text : capture.Texts()) {
                EXPECT_EQ(text.find("bind"), std::string::npos) << text;
            }
        }
        int accepted = -1;
        // One thread is enough here, since the kernel completes the handshake for a listening
        // socket and queues the connection. The connect above could therefore finish before this
        // accept was called.
        EXPECT_EQ(Tcp().accept(listenFd, &accepted, nullptr, 5000000000), 0);
        for (int open : {fd, accepted, listenFd}) {
            EXPECT_EQ(Tcp().close(open), 0);
        }
    });
}

TEST(Tcpsock, AcceptedSocketWhoseRegistrationFailsIsClosed)
{
    Address address;
    int listenFd = -1;
    // The listener is made on a user thread so that its own set-up succeeds, which leaves the
    // accept below as the step that fails.
    OnUserThread([&] { listenFd = ListenOn(AF_INET, &address); });
    ASSERT_GE(listenFd, 0);
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // This plain blocking connect returns once the connection is established, so accept finds one
    // ready and gets as far as registering the new socket.
    ASSERT_EQ(connect(client, address.Raw(), address.length), 0);
    // The count is taken with listener and client already open, so any later difference comes from
    // accept alone.
    int before = OpenDescriptors();
    // Off a user thread the accepted socket cannot join a netpoll.
    LogCapture capture;
    int accepted = -1;
    EXPECT_EQ(Tcp().accept(listenFd, &accepted, nullptr, SOCK_TIMEOUT_NONE), static_cast<int>(SCHDFD_ERR_NETPOLL));
    EXPECT_EQ(accepted, -1);
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_EQ(capture.Lines().back().code, SCHDFD_ERR_NETPOLL);
    EXPECT_EQ(capture.Lines().back().text.rfind("tcpsock SchdfdRegisterAndNetpollAdd failed, fd: ", 0), 0u);
    char byte = 0;
    // Zero means end of file. The client socket is blocking, so with the server's end still open
    // this read would hang rather than fail.
    EXPECT_EQ(read(client, &byte, 1), 0); // the server's end is closed
    close(client);
    OnUserThread([&] { EXPECT_EQ(Tcp().close(listenFd), 0); });
}

// The helper returns -1 when getsockopt fails, a value that none of the expectations below uses.
int Option(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

TEST(Tcpsock, KeepAlive)
{
    int error = 0;
    int fd = QV_TcpsockCreate(AF_INET, SOCK_STREAM, 0, &error);
    ASSERT_GE(fd, 0);
    // Presetting 17 and 4 ensures that the 5 and 3 read back later come from the keep-alive call
    // and not from system defaults.
    int interval = 17;
    int count = 4;
    ASSERT_EQ(setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval), 0);
    ASSERT_EQ(setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count), 0);

    // The fields are the switch, idle time, interval and probe count, in that order, as the four
    // options read back below show.
    SockKeepAliveCfg on{1, 30, 5, 3};
    EXPECT_EQ(QV_TcpsockKeepAliveSet(fd, &on), 0);
    EXPECT_EQ(Option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);

    // Off: only the switch changes.
    SockKeepAliveCfg off{0, 99, 98, 97};
    EXPECT_EQ(QV_TcpsockKeepAliveSet(fd, &off), 0);
    EXPECT_EQ(Option(fd, SOL_SOCKET, SO_KEEPALIVE), 0);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);

    // Idle 0 is refused by the kernel; interval and count are not attempted.
    SockKeepAliveCfg zeroIdle{1, 0, 11, 12};
    LogCapture capture;
    EXPECT_EQ(QV_TcpsockKeepAliveSet(fd, &zeroIdle), EINVAL);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].code, static_cast<unsigned>(EINVAL));
    EXPECT_EQ(capture.Lines()[0].text, "setsockopt failed, fd: " + std::to_string(fd) + ", val: 0");
    EXPECT_EQ(QV_VRT_SockCloseGeneral(fd), 0);
}

TEST(Tcpsock, NullRecordsAreRefusedNotRead)
{
    int error = 0;
    int fd = QV_TcpsockCreate(AF_INET, SOCK_STREAM, 0, &error);
    ASSERT_GE(fd, 0);
    LogCapture capture;
    // The descriptor is valid in all three calls, so each EINVAL can only come from the null
    // record.
    EXPECT_EQ(QV_TcpsockBindListen(fd, nullptr, 16), EINVAL);
    EXPECT_EQ(QV_TcpsockBindConnect(fd, nullptr, nullptr, SOCK_TIMEOUT_NONE), EINVAL);
    EXPECT_EQ(QV_TcpsockKeepAliveSet(fd, nullptr), EINVAL);
    // Both locks were released.
    for (SchdpollEventType direction : {SHCDPOLL_READ, SHCDPOLL_WRITE}) {
        ASSERT_EQ(QV_SchdfdLock(fd, direction), 0);
        QV_SchdfdUnlock(fd, direction);
    }
    EXPECT_EQ(QV_VRT_SockCloseGeneral(fd), 0);
}

// The bind failure line of a second bind to a taken address.
void ExpectAddressInUseLine(int family, const std::string& ip)
{
    Address taken = Loopback(family);
    int first = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(first, taken.Raw(), taken.length), 0);
    ASSERT_EQ(getsockname(first, reinterpret_cast<sockaddr*>(&taken.storage), &taken.length), 0);
    int second = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    LogCapture capture;
    // Neither socket listens or sets SO_REUSEADDR, so holding the port is enough to make the
    // second bind fail.
    EXPECT_EQ(QV_TcpsockBind(second, taken.Raw(), taken.length), EADDRINUSE);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, LOG_LEVEL_ERROR);
    EXPECT_EQ(capture.Lines()[0].code, static_cast<unsigned>(EADDRINUSE));
    // For IPv4 the line ends in "addrlen: 16" and for IPv6 in "addrlen: 28". The port is the one
    // that getsockname reported.
    EXPECT_EQ(capture.Lines()[0].text,
              "bind failed, fd: " + std::to_string(second) + ", ip: " + ip +
                  ", port: " + std::to_string(PortOf(taken)) + ", addrlen: " + std::to_string(taken.length));
    close(first);
    close(second);
}

TEST(TcpsockBind, FailureLineNamesTheAddressInHostOrder)
{
    // Without the byte swap on a little-endian machine, port 8080 (0x1F90) would be logged as
    // 36895 (0x901F). IPv4 runs first so that a host without IPv6 still checks it before the skip.
    ExpectAddressInUseLine(AF_INET, "127.0.0.1");
    if (!HasLoopback(AF_INET6)) {
        GTEST_SKIP() << "no IPv6 loopback address";
    }
    ExpectAddressInUseLine(AF_INET6, "::1");
}

TEST(TcpsockBind, FailureLineReadsOnlyWhatTheLengthCovers)
{
    // Each address lies in a block of exactly its length, so a read past it is a heap overflow.
    struct Row {
        const char* what;
        int family;       // of the socket and of the address's first field
        socklen_t length; // of the block and of the argument; 0: a null address
        int error;
    } rows[] = {
        {"null address", AF_INET, 16, EFAULT},
        {"IPv6 family in an IPv4-sized block", AF_INET6, sizeof(sockaddr_in), EINVAL},
        {"IPv4 family, half its struct", AF_INET, 8, EINVAL},
        {"family only", AF_INET, sizeof(sa_family_t), EINVAL},
    };
    for (const Row& row : rows) {
        int fd = socket(row.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << row.what;
        std::unique_ptr<unsigned char[]> block;
        sockaddr* address = nullptr;
        // The null case is chosen by the row's text, not by its length, which is 16. Renaming that
        // row would silently turn it into an ordinary block.
        if (std::string(row.what) != "null address") {
            // The trailing parentheses zero the block, so only the family copied in below is set.
            block.reset(new unsigned char[row.length]());
            sa_family_t family = static_cast<sa_family_t>(row.family);
            std::memcpy(block.get(), &family, sizeof family);
            address = reinterpret_cast<sockaddr*>(block.get());
        }
        LogCapture capture;
        EXPECT_EQ(QV_TcpsockBind(fd, address, row.length), row.error) << row.what;
        ASSERT_EQ(capture.Texts().size(), 1u) << row.what;
        EXPECT_EQ(capture.Texts()[0],
                  "bind failed, fd: " + std::to_string(fd) + ", ip: , port: 0, addrlen: " + std::to_string(row.length))
            << row.what;
        close(fd);
    }
}

} // namespace
