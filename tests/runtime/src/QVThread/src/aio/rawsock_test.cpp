// The raw kind on user threads: its registered table, an ICMP echo to 127.0.0.1 through a
// SOCK_RAW socket (which needs CAP_NET_RAW), and the table over stream and datagram sockets,
// which need none: listen, accept without a peer buffer, connect waiting in the write lock,
// waits after repeated netpoll adds, disconnect, and the locks released after failures.
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/scheduler/sched_log.h"
#include "platform/scheduler/sockets/schdfd.h"
#include "runtime/src/QVThread/src/aio/rawsock/src/rawsock_common.h"
#include "tests/runtime/src/QVThread/src/aio/loopback.h"

using namespace Quorvel::Scheduler;
using namespace Quorvel::Scheduler::Testing;

namespace {

// Naming the constructor links the raw object from the static archive.
const SockCommHooks& Raw()
{
    // The lookup comes first, so the constructor is called by hand only when no table is
    // registered yet, and the lookup is then repeated to pick up what it registered.
    if (SockCommHooksOf(NET_TYPE_RAW) == nullptr) {
        QV_VRT_RawsockInit();
    }
    return *SockCommHooksOf(NET_TYPE_RAW);
}

// Compares the table word by word instead of calling it, so a function placed in the wrong slot
// fails even if its signature would fit there.
TEST(RawsockTable, RegisteredAtLoadSlotBySlot)
{
    // The position in this list is the slot's position in SockCommHooks, counted from 0. The raw
    // kind leaves slots 5, 8, 12, 14 and 16 null, and a change to the struct's field order has to
    // be repeated here.
    const std::vector<void*> expected = {
        Word(QV_RawsockBind),
        Word(QV_RawsockListen),
        Word(QV_RawsockAccept),
        Word(QV_RawsockBindConnect),
        Word(QV_RawsockDisconnect),
        nullptr,
        Word(QV_SockSendNonBlockGeneral),
        Word(QV_RawsockWaitSend),
        nullptr,
        Word(QV_VRT_SockRecvNonBlockGeneral),
        Word(QV_RawsockWaitRecv),
        Word(QV_VRT_SockCloseGeneral),
        nullptr,
        Word(QV_SockAddrGetGeneral),
        nullptr,
        Word(QV_VRT_SockSendtoNonBlockGeneral),
        nullptr,
        Word(QV_SockRecvfromNonBlockGeneral),
        Word(QV_RawsockCreate),
        Word(QV_SockOptionSetGeneral),
        Word(QV_SockOptionGetGeneral),
        Word(QV_SockShutdownGeneral),
    };
    EXPECT_EQ(SlotsOf(Raw()), expected);
    // A table prefilled with 0xa5 bytes shows that registering writes every slot: a null slot that
    // was merely skipped would keep the pattern and differ from the expected nullptr.
    SockCommHooks filled;
    std::memset(&filled, 0xa5, sizeof filled);
    QV_RawsockRegisterSocketHooks(&filled);
    EXPECT_EQ(SlotsOf(filled), expected);
    // By now the table is registered, so this checks that a repeated init still reports success.
    EXPECT_EQ(QV_VRT_RawsockInit(), 0);
}

// The Internet checksum that ICMP uses: the one's complement of the one's complement sum of
// big-endian 16-bit words. The checksum field inside the bytes must be zero during the call. For
// the bytes 08 00 00 00 the sum is 0x0800 and its complement 0xf7ff.
uint16_t Checksum(const unsigned char* bytes, size_t length)
{
    uint32_t sum = 0;
    // Testing i + 1 keeps the read of the second byte within the buffer; with an odd length the
    // last byte is left for the step below.
    for (size_t i = 0; i + 1 < length; i += 2) {
        sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    // A lone last byte counts as the high half of a word whose low half is zero.
    if (length % 2 != 0) {
        sum += static_cast<uint32_t>(bytes[length - 1] << 8);
    }
    // Folds the carries back into the low 16 bits, as one's complement addition demands. A sum of
    // 0x10001 becomes 0x0001 + 1 = 0x0002. It loops because a fold can itself produce a carry.
    while (sum >> 16 != 0) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    // The sum was formed in host order, so it is swapped here and the caller can store it in the
    // header as it is.
    return htons(static_cast<uint16_t>(~sum));
}

// Sends one echo request to the kernel's own ICMP responder and looks for the matching reply. The
// ASSERT and SKIP macros return from the lambda only, not from the test function.
TEST(Rawsock, IcmpEchoToTheLoopbackAddress)
{
    OnUserThread([] {
        int error = 0;
        LogCapture capture;
        int fd = Raw().createSocket(AF_INET, SOCK_RAW, IPPROTO_ICMP, &error);
        if (fd < 0) {
            // The refusal is the kernel's, passed on with no socket left and no line.
            EXPECT_EQ(error, EPERM);
            EXPECT_TRUE(capture.Texts().empty());
            GTEST_SKIP() << "SOCK_RAW needs CAP_NET_RAW, which this process lacks";
        }
        // The echo id has 16 bits, so a larger pid is cut: 70000 becomes 4464. The same cut value
        // is compared with the reply.
        const uint16_t id = static_cast<uint16_t>(getpid());
        // An 8-byte header and 32 bytes of payload, 40 in all. The zero initializer also clears
        // the checksum field, which the calculation below relies on.
        unsigned char request[sizeof(icmphdr) + 32] = {};
        auto* header = reinterpret_cast<icmphdr*>(request);
        header->type = ICMP_ECHO;
        header->un.echo.id = htons(id);
        header->un.echo.sequence = htons(7);
        // Each payload byte holds its own offset, 8 to 39, so shifted or lost bytes show in the
        // comparison.
        for (size_t i = sizeof(icmphdr); i < sizeof request; ++i) {
            request[i] = static_cast<unsigned char>(i);
        }
        // This comes last because the sum covers the type, id, sequence and payload; a later
        // change to any of them would make the packet invalid.
        header->checksum = Checksum(request, sizeof request);
        Address to = Loopback(AF_INET);
        SockAddr toView = to.View();
        ASSERT_EQ(Raw().sendtoNonBlock(fd, request, sizeof request, 0, &toView, &error),
                  static_cast<int>(sizeof request));
        // The socket also sees the request itself on the loopback: read until the reply, trying
        // before each wait (a wait takes one readiness edge, and both packets may come under one).
        bool replied = false;
        // Each round either reads one packet or waits once, so the loop is bounded even if no
        // reply comes. A timed-out wait is not a failure in itself; only the final check of
        // replied decides.
        for (int round = 0; round < 20 && !replied; ++round) {
            unsigned char packet[256];
            int n = Raw().recvfromNonBlock(fd, packet, sizeof packet, 0, nullptr, &error);
            if (n < 0) {
                ASSERT_EQ(error, EAGAIN);
                int waited = Raw().waitRecv(fd, 500000000);
                ASSERT_TRUE(waited == 0 || waited == static_cast<int>(SCHDFD_ERR_TIMEOUT)) << waited;
                continue;
            }
            // An IPv4 raw socket delivers the IP header in front of the ICMP message. The low four
            // bits of its first byte give its length in 32-bit words: 0x45 means 5 * 4 = 20 bytes,
            // so a packet of 60 bytes is expected here.
            size_t ipLength = static_cast<size_t>(packet[0] & 0x0f) * 4;
            ASSERT_EQ(static_cast<size_t>(n), ipLength + sizeof request);
            const auto* reply = reinterpret_cast<const icmphdr*>(packet + ipLength);
            // The type rules out our own request, and the id rules out replies to other pings on
            // the machine, since a raw ICMP socket sees those as well.
            if (reply->type == ICMP_ECHOREPLY && ntohs(reply->un.echo.id) == id) {
                EXPECT_EQ(ntohs(reply->un.echo.sequence), 7);
                // Only the payload is compared, because the type and with it the checksum differ
                // between request and reply.
                EXPECT_EQ(std::memcmp(packet + ipLength + sizeof(icmphdr), request + sizeof(icmphdr),
                                      sizeof request - sizeof(icmphdr)),
                          0);
                replied = true;
            }
        }
        EXPECT_TRUE(replied);
        EXPECT_EQ(Raw().close(fd), 0);
    });
}

// Takes one connection through its whole life. The steps build on each other: the accept timeouts
// need an empty queue, the receive timeout needs a connection without data, and the disconnect
// comes after the byte has arrived.
TEST(Rawsock, OverAStreamPair)
{
    OnUserThread([] {
        int error = 0;
        int listenFd = Raw().createSocket(AF_INET, SOCK_STREAM, 0, &error);
        ASSERT_GE(listenFd, 0);
        Address address = Loopback(AF_INET);
        SockAddr view = address.View();
        // Port 0 lets the kernel choose. Listening is a separate call here, unlike ListenOn, which
        // hands its backlog to the TCP table's bind.
        ASSERT_EQ(Raw().bind(listenFd, &view, 0), 0);
        // Reads the chosen port back into address, which the connecting thread uses as its target
        // below.
        ASSERT_EQ(getsockname(listenFd, reinterpret_cast<sockaddr*>(&address.storage), &address.length), 0);
        std::string listenText = std::to_string(listenFd);
        {
            LogCapture capture;
            ASSERT_EQ(Raw().listen(listenFd, 8), 0);
            EXPECT_EQ(capture.Texts(), std::vector<std::string>{"listen success, fd: " + listenText});
        }
        // Nothing pending: the listening socket (never added by listen) joins the netpoll and
        // the wait times out; a second accept does the same.
        for (int round = 0; round < 2; ++round) {
            LogCapture capture;
            int accepted = -1;
            // The zero timeout turns the wait into a poll. Running it twice also shows that the
            // first timeout left the socket fit for another accept.
            EXPECT_EQ(Raw().accept(listenFd, &accepted, nullptr, 0), static_cast<int>(SCHDFD_ERR_TIMEOUT));
            EXPECT_EQ(capture.Texts(),
                      (std::vector<std::string>{"raw socket accept waiting, fd: " + listenText,
                                                "raw socket accept wait over, fd: " + listenText}));
        }
        int client = Raw().createSocket(AF_INET, SOCK_STREAM, 0, &error);
        ASSERT_GE(client, 0);
        std::vector<std::string> connectLines;
        // The connect runs on a second user thread while this one accepts. It writes connectLines
        // through a reference, so the lines may be read only after connector.Wait().
        QVThreadTask connector(SocketSchedule(), [&] {
            LogCapture capture;
            SockAddr peer = address.View();
            EXPECT_EQ(Raw().connect(client, nullptr, &peer, 5000000000), 0);
            connectLines = capture.Texts();
        });
        int accepted = -1;
        {
            LogCapture capture;
            ASSERT_EQ(Raw().accept(listenFd, &accepted, nullptr, 5000000000), 0);
            // The connector may log at the same time, so the exact list cannot be compared; the
            // check only rules out a success line.
            for (const std::string& text : capture.Texts()) {
                EXPECT_EQ(text.find("success"), std::string::npos) << text; // no success line
            }
        }
        connector.Wait();
        std::string clientText = std::to_string(client);
        for (const std::string& text : connectLines) {
            // No connect line at all is accepted too, since a loopback connect can complete
            // without having to wait.
            if (text.find("connect") == std::string::npos) {
                continue; // the capture sees every thread's lines
            }
            EXPECT_TRUE(text == "rawsock connect waiting, fd: " + clientText ||
                        text == "rawsock connect wait over, fd: " + clientText)
                << text;
        }
        // The write lock was released after the connect's wait.
        ASSERT_EQ(QV_SchdfdLock(client, SHCDPOLL_WRITE), 0);
        QV_SchdfdUnlock(client, SHCDPOLL_WRITE);

        // Waits add the socket each time: the first times out, the next sees the byte.
        std::string acceptedText = std::to_string(accepted);
        {
            LogCapture capture;
            EXPECT_EQ(Raw().waitRecv(accepted, 0), static_cast<int>(SCHDFD_ERR_TIMEOUT));
            EXPECT_EQ(capture.Texts(),
                      (std::vector<std::string>{"rawsock waiting, fd: " + acceptedText,
                                                "rawsock wait over, fd: " + acceptedText}));
        }
        char byte = 'r';
        EXPECT_EQ(Raw().sendNonBlock(client, &byte, 1, 0, &error), 1);
        char got = 0;
        int received = -1;
        // A wait that returns 0 does not promise data, so the read is tried after each wait and a
        // failed one leads to another round, up to four.
        for (int round = 0; round < 4 && received != 1; ++round) {
            ASSERT_EQ(Raw().waitRecv(accepted, 5000000000), 0);
            received = Raw().recvNonBlock(accepted, &got, 1, 0, &error);
        }
        EXPECT_EQ(received, 1);
        EXPECT_EQ(got, 'r');

        // Disconnect dissolves the connection in the write lock: the peer's end is reset.
        {
            LogCapture capture;
            EXPECT_EQ(Raw().disconnect(client), 0);
            EXPECT_TRUE(capture.Texts().empty());
        }
        ASSERT_EQ(QV_SchdfdLock(client, SHCDPOLL_WRITE), 0);
        QV_SchdfdUnlock(client, SHCDPOLL_WRITE);
        // The reset has to wake a reader as data would, otherwise this wait would time out.
        ASSERT_EQ(Raw().waitRecv(accepted, 5000000000), 0);
        // Either an error or an end of stream is accepted; what must not come is another byte.
        EXPECT_LE(Raw().recvNonBlock(accepted, &got, 1, 0, &error), 0);
        for (int open : {client, accepted, listenFd}) {
            EXPECT_EQ(Raw().close(open), 0);
        }
    });
}

// Covers the branch the stream test leaves out, where accept is given a buffer for the peer's
// address.
TEST(Rawsock, AcceptWithAPeerBufferTakesTheAddress)
{
    OnUserThread([] {
        int error = 0;
        int listenFd = Raw().createSocket(AF_INET, SOCK_STREAM, 0, &error);
        Address address = Loopback(AF_INET);
        SockAddr view = address.View();
        ASSERT_EQ(Raw().bind(listenFd, &view, 0), 0);
        ASSERT_EQ(getsockname(listenFd, reinterpret_cast<sockaddr*>(&address.storage), &address.length), 0);
        ASSERT_EQ(Raw().listen(listenFd, 8), 0);
        int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes this handshake from the listen backlog before accept is called, so
        // one thread can play both sides.
        ASSERT_EQ(connect(client, address.Raw(), address.length), 0);
        Address peer;
        // addrLen goes in as the capacity of the buffer and comes back as the size of the address
        // written, here that of a sockaddr_in.
        SockAddr peerView{&peer.storage, sizeof peer.storage};
        int accepted = -1;
        ASSERT_EQ(Raw().accept(listenFd, &accepted, &peerView, 5000000000), 0);
        EXPECT_EQ(peerView.addrLen, sizeof(sockaddr_in));
        EXPECT_EQ(peer.storage.ss_family, AF_INET);
        // This end was made with the plain socket call, so it is closed the same way and not
        // through the table.
        close(client);
        EXPECT_EQ(Raw().close(accepted), 0);
        EXPECT_EQ(Raw().close(listenFd), 0);
    });
}

// Runs a failing bind, connect, listen and accept, checking the returned errno value and the log
// lines, then uses the same descriptors again to show that no lock stayed behind.
TEST(Rawsock, FailuresReleaseTheirLocks)
{
    OnUserThread([] {
        // A port nobody listens on: bound, then closed.
        Address unused = Loopback(AF_INET);
        int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Bound but never listening, the holder serves two purposes: its port is taken for the
        // bind below, and no one accepts on it for the refused connect.
        ASSERT_EQ(bind(holder, unused.Raw(), unused.length), 0);
        ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&unused.storage), &unused.length), 0);
        int error = 0;
        int fd = Raw().createSocket(AF_INET, SOCK_STREAM, 0, &error);
        ASSERT_GE(fd, 0);
        std::string fdText = std::to_string(fd);
        {
            // The holder's address is taken: bind fails inside bind-and-connect.
            LogCapture capture;
            SockAddr local = unused.View();
            // Giving a local address makes the slot bind before it connects. The bind fails, so
            // the remote address, here the same one, plays no part.
            EXPECT_EQ(Raw().connect(fd, &local, &local, SOCK_TIMEOUT_NONE), EADDRINUSE);
            EXPECT_EQ(
                capture.Texts(),
                (std::vector<std::string>{"bind failed, fd: " + fdText + ", addrlen: " + std::to_string(unused.length),
                                          "RawsockBind failed"}));
        }
        close(holder);
        {
            LogCapture capture;
            SockAddr peer = unused.View();
            // Uses the same descriptor as the failed bind, which must therefore have left it open
            // and its write lock free.
            EXPECT_EQ(Raw().connect(fd, nullptr, &peer, SOCK_TIMEOUT_NONE), ECONNREFUSED);
            std::vector<std::string> texts = capture.Texts();
            // Wait lines may come before these two, depending on whether the refusal arrives at
            // once or during the wait, so only the end of the list is fixed.
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[texts.size() - 2], "rawsock connect failed, fd: " + fdText);
            EXPECT_EQ(texts.back(), "RawsockConnect failed");
        }
        ASSERT_EQ(QV_SchdfdLock(fd, SHCDPOLL_WRITE), 0);
        QV_SchdfdUnlock(fd, SHCDPOLL_WRITE);
        EXPECT_EQ(Raw().close(fd), 0);

        // Listen and accept on a datagram socket are refused by the kernel with their lines.
        int datagram = Raw().createSocket(AF_INET, SOCK_DGRAM, 0, &error);
        ASSERT_GE(datagram, 0);
        std::string datagramText = std::to_string(datagram);
        // One capture spans both calls, so the comparison also fixes the order of their lines.
        LogCapture capture;
        EXPECT_EQ(Raw().listen(datagram, 4), EOPNOTSUPP);
        int accepted = -1;
        EXPECT_EQ(Raw().accept(datagram, &accepted, nullptr, 0), EOPNOTSUPP);
        EXPECT_EQ(capture.Texts(),
                  (std::vector<std::string>{"listen failed, fd: " + datagramText,
                                            "raw socket accept failed, fd: " + datagramText}));
        // The read lock is free again.
        EXPECT_EQ(Raw().waitRecv(datagram, 0), static_cast<int>(SCHDFD_ERR_TIMEOUT));
        EXPECT_EQ(Raw().close(datagram), 0);
    });
}

// Sends one datagram through a connected socket, then disconnects it and checks that the default
// destination is gone.
TEST(Rawsock, DatagramsThroughTheNonBlockingSlots)
{
    OnUserThread([] {
        int error = 0;
        int server = Raw().createSocket(AF_INET, SOCK_DGRAM, 0, &error);
        int client = Raw().createSocket(AF_INET, SOCK_DGRAM, 0, &error);
        ASSERT_GE(server, 0);
        ASSERT_GE(client, 0);
        Address address = Loopback(AF_INET);
        SockAddr view = address.View();
        ASSERT_EQ(Raw().bind(server, &view, 0), 0);
        ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address.storage), &address.length), 0);
        // The view is rebuilt after getsockname, so its length is the one the kernel reported; the
        // port was already updated in the storage it points to.
        view = address.View();
        {
            // A datagram connect completes at once: no wait.
            LogCapture capture;
            // For a datagram socket, connect only records the default peer, which lets
            // sendNonBlock below work without an address.
            EXPECT_EQ(Raw().connect(client, nullptr, &view, SOCK_TIMEOUT_NONE), 0);
            EXPECT_TRUE(capture.Texts().empty());
        }
        // sizeof counts the terminating zero, so 13 bytes travel and the received text can be
        // compared as a string.
        const char message[] = "raw datagram";
        EXPECT_EQ(Raw().sendNonBlock(client, message, sizeof message, 0, &error), static_cast<int>(sizeof message));
        char got[32] = {};
        int received = -1;
        // Reads first and waits only on EAGAIN, so a datagram that has already arrived is taken
        // without depending on a readiness event.
        for (int round = 0; round < 20 && received < 0; ++round) {
            received = Raw().recvfromNonBlock(server, got, sizeof got, 0, nullptr, &error);
            if (received < 0) {
                ASSERT_EQ(error, EAGAIN);
                int waited = Raw().waitRecv(server, 500000000);
                ASSERT_TRUE(waited == 0 || waited == static_cast<int>(SCHDFD_ERR_TIMEOUT)) << waited;
            }
        }
        EXPECT_EQ(received, static_cast<int>(sizeof message));
        EXPECT_STREQ(got, message);
        // After the disconnect a send without an address has no destination.
        EXPECT_EQ(Raw().disconnect(client), 0);
        EXPECT_EQ(Raw().sendNonBlock(client, message, sizeof message, 0, &error), -1);
        EXPECT_EQ(error, EDESTADDRREQ);
        EXPECT_EQ(Raw().close(client), 0);
        EXPECT_EQ(Raw().close(server), 0);
    });
}

} // namespace
